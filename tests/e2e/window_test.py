"""End-to-end tests of the launcher window, driven by WebKitWebDriver under Xvfb."""
import base64
import http.server
import json
import os
import subprocess
import threading
import time
import unittest

from launcher_session import (BINARY, FRONTEND_DIR, TITLE, Sandbox, find_window, invoke,
                              start_driver, window_geometry, xdotool)

ASSETS = {
    "/index.html": "text/html",
    "/styles.css": "text/css",
    "/main.js": "text/javascript",
    "/assets/quorvin-battlefield-bg.png": "image/png",
    "/assets/quorvin.ico": "image/vnd.microsoft.icon",
}

FETCH = """
const [path, done] = [arguments[0], arguments[arguments.length - 1]];
fetch(path).then(async (response) => {
  const bytes = new Uint8Array(await response.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  done({ status: response.status, type: response.headers.get("content-type"), body: btoa(binary) });
}, (error) => done({ error: String(error) }));
"""

# Key orders of the records in the replies, as the launcher declares them.
BOOTSTRAP_STATE_KEYS = ["server", "manifest", "settings", "client", "server_status",
                        "package_available", "news", "theme", "updater", "config_source"]
CLIENT_MANIFEST_KEYS = [
    "launcherConfigUrl", "launcherConfigUrls", "remoteManifestUrl", "remoteManifestUrls",
    "clientDownloadPage", "clientDownloadUrl", "clientDownloadUrls", "clientArchiveName",
    "clientName", "recommendedInstallPath", "requiredFiles", "alternateGameDlls", "vcRedistUrl",
    "vcRedistNote", "statusUrl", "rulesUrl", "connectGuideUrl", "discordUrl", "updatesUrl",
    "clientPackageVersion", "launcherPackageVersion", "clientDownloadMultipart"]
LAUNCHER_SETTINGS_KEYS = [
    "client_folder", "selected_shard", "shard_host", "shard_tcp_port", "shard_udp_port",
    "apply_client_config", "resolution", "windowed", "sound_enabled", "name_style",
    "sound_effects_volume", "music_volume", "ambient_sounds_volume", "ambient_music_volume",
    "spell_effects", "terrain_clip_plane", "figure_clip_plane", "shadows", "snapback",
    "facial_morphs", "show_monsters_npcs", "show_gravestones", "show_players", "show_groupmates",
    "show_guildmates", "show_enemy_players", "show_your_name", "tooltip_transparency",
    "tooltip_delay", "quickbars", "spell_icon_width", "spell_icon_height",
    "oldest_spell_icons_first", "selected_realm", "username", "password", "remember_username",
    "remember_password", "installed_client_version"]

INVOKE_STRINGIFIED = """
const [cmd, times, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
(async () => {
  const texts = [];
  for (let i = 0; i < times; i++) {
    texts.push(JSON.stringify(await window.__QUORVIN__.core.invoke(cmd)));
  }
  return texts;
})().then(done, (error) => done([String(error)]));
"""


def invoke_stringified(driver, command, times):
    """The page's JSON.stringify of the reply of `times` calls of a command."""
    return driver.execute_async_script(INVOKE_STRINGIFIED, command, times)


def key_skeleton(text):
    """Every object's keys in order, at every level, without the values."""
    def walk(value):
        if isinstance(value, list) and all(isinstance(p, tuple) for p in value) and value:
            return [(k, walk(v)) for k, v in value]
        if isinstance(value, list):
            return [walk(v) for v in value]
        return None
    return walk(json.loads(text, object_pairs_hook=lambda pairs: pairs))


sandbox = None
driver = None


def setUpModule():
    global sandbox, driver
    sandbox = Sandbox()
    driver = start_driver(sandbox)


def tearDownModule():
    if driver:
        driver.quit()
    if sandbox:
        sandbox.remove()


class WindowTest(unittest.TestCase):
    def test_window_has_its_title_size_and_decorations(self):
        self.assertEqual(driver.current_url, "app://localhost/index.html")
        window = find_window(TITLE)
        self.assertEqual(xdotool("getwindowname", window), TITLE)
        self.assertEqual(window_geometry(window), (1280, 760))
        self.assertEqual(invoke(driver, "plugin:window|title"), {"ok": True, "value": TITLE})
        self.assertEqual(invoke(driver, "plugin:window|inner_size"),
                         {"ok": True, "value": {"width": 1280, "height": 760}})
        for query in ("is_decorated", "is_resizable", "is_visible"):
            self.assertEqual(invoke(driver, f"plugin:window|{query}"), {"ok": True, "value": True})
        self.assertEqual(invoke(driver, "plugin:app|version"), {"ok": True, "value": "0.1.4"})

    def test_window_cannot_be_made_smaller_than_its_minimum(self):
        window = find_window(TITLE)
        try:
            xdotool("windowsize", window, "500", "400")
            time.sleep(1)
            width, height = window_geometry(window)
            self.assertGreaterEqual(width, 980)
            self.assertGreaterEqual(height, 680)
            xdotool("windowsize", window, "1500", "900")
            time.sleep(1)
            self.assertEqual(window_geometry(window), (1500, 900))
        finally:
            xdotool("windowsize", window, "1280", "760")
            time.sleep(0.5)

    def test_every_asset_is_served_as_its_source_bytes_with_its_type(self):
        for path, content_type in ASSETS.items():
            with open(os.path.join(FRONTEND_DIR, path.lstrip("/")), "rb") as f:
                source = f.read()
            for request in (path, path + "?v=7", path + "#part"):
                with self.subTest(request=request):
                    answer = driver.execute_async_script(FETCH, request)
                    self.assertEqual(answer["status"], 200)
                    self.assertEqual(answer["type"], content_type)
                    self.assertEqual(base64.b64decode(answer["body"]), source)

    def test_paths_outside_the_table_are_not_served(self):
        for request in ("/missing.js", "/Index.html", "/frontend/index.html"):
            with self.subTest(request=request):
                self.assertIn("error", driver.execute_async_script(FETCH, request))

    def test_page_finds_the_global_object_before_its_own_script_runs(self):
        # The page takes `listen` from the global object when its script starts and listens to
        # install-progress; an event sent now reaches its progress view.
        payload = {"message": "Downloading client package...", "percent": 42}
        self.assertEqual(invoke(driver, "plugin:event|emit",
                                {"event": "install-progress", "payload": payload}),
                         {"ok": True, "value": None})
        deadline = time.time() + 5
        while time.time() < deadline and driver.execute_script(
                "return document.getElementById('progress-label').textContent") != payload["message"]:
            time.sleep(0.1)
        self.assertEqual(driver.execute_script(
            "return [document.getElementById('progress-label').textContent,"
            " document.getElementById('progress-fill').style.width]"),
            [payload["message"], "42%"])
        self.assertTrue(driver.execute_script(
            "return Object.isFrozen(window.__QUORVIN__) && Object.isFrozen(window.__QUORVIN__.core)"))

    def test_names_matching_no_command_are_not_found(self):
        for name in ("no_such_command", "Bootstrap_State", "bootstrap_state "):
            with self.subTest(name=name):
                self.assertEqual(invoke(driver, name),
                                 {"ok": False, "error": f"Command {name} not found"})

    def test_access_table_refuses_commands_outside_the_grant(self):
        for name, args in (("plugin:window|set_title", {"title": "Changed"}),
                           ("plugin:window|close", {}),
                           ("plugin:window|set_size", {"value": {"width": 100, "height": 100}}),
                           ("plugin:webview|webview_close", {}),
                           ("plugin:opener|open_path", {"path": "/etc"}),
                           ("plugin:shell|execute", {"program": "sh"})):
            with self.subTest(name=name):
                self.assertEqual(invoke(driver, name, args),
                                 {"ok": False, "error": f"{name} not allowed"})
        self.assertEqual(invoke(driver, "plugin:window|title"), {"ok": True, "value": TITLE})
        self.assertEqual(window_geometry(find_window(TITLE)), (1280, 760))
        self.assertEqual(invoke(driver, "plugin:path|join", {"paths": ["a", "b"]}),
                         {"ok": False, "error": "plugin:path|join is not available in this launcher"})

    def test_opener_opens_links_within_its_scope_only(self):
        refused = ["file:///etc/passwd", "ftp://quorvin.example/", "quorvin://x",
                   "HTTPS://quorvin.example/"]
        for url in refused:
            with self.subTest(url=url):
                self.assertEqual(invoke(driver, "plugin:opener|open_url", {"url": url}),
                                 {"ok": False, "error": f"Not allowed to open url {url}"})
        self.assertEqual(
            invoke(driver, "plugin:opener|open_url", {"url": "https://quorvin.example/", "with": "firefox"}),
            {"ok": False, "error": "Not allowed to open url https://quorvin.example/ with firefox"})
        before = len(sandbox.opened_urls(0, timeout=0))
        allowed = ["https://quorvin.example/rules?x=1", "http://", "mailto:gm@quorvin.example",
                   "tel:+441234567"]
        for url in allowed:
            with self.subTest(url=url):
                self.assertEqual(invoke(driver, "plugin:opener|open_url", {"url": url}),
                                 {"ok": True, "value": None})
        self.assertEqual(sorted(sandbox.opened_urls(before + len(allowed))[before:]), sorted(allowed))
        # The page's own opener call travels the same road.
        answer = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.__QUORVIN__.opener.openUrl('https://quorvin.example/news').then("
            "  () => done('opened'), (e) => done(e));")
        self.assertEqual(answer, "opened")
        self.assertIn("https://quorvin.example/news",
                      sandbox.opened_urls(before + len(allowed) + 1)[before:])

    def click_on_top(self, tag, attributes, script=None, modifier=None):
        """Places an element over the page's top left corner and clicks it with the X pointer
        (a user gesture, as a player's click)."""
        driver.execute_script("""
            const [tag, attributes, script] = arguments;
            const element = document.createElement(tag);
            for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
            if (script) element.addEventListener("click", () => new Function(script)());
            window.__e2eClicked = false;
            element.addEventListener("click", () => { window.__e2eClicked = true; });
            element.textContent = "e2e";
            element.id = "e2e-target";
            element.style.cssText =
                "position:fixed;left:10px;top:10px;width:200px;height:40px;z-index:99999;display:block";
            document.body.appendChild(element);""", tag, attributes, script)
        try:
            window = find_window(TITLE)
            xdotool("mousemove", "--window", window, "60", "30")
            if modifier:
                xdotool("keydown", modifier)
            xdotool("click", "1")
            if modifier:
                xdotool("keyup", modifier)
            # A busy machine can take a while to hand the click to the page.
            deadline = time.time() + 10
            while not driver.execute_script("return window.__e2eClicked") and time.time() < deadline:
                time.sleep(0.05)
            time.sleep(0.3)
        finally:
            driver.execute_script("document.getElementById('e2e-target').remove()")

    def test_links_for_a_new_window_go_to_the_opener(self):
        before = len(sandbox.opened_urls(0, timeout=0))
        self.click_on_top("a", {"href": "mailto:gm@quorvin.example", "target": "_blank"})
        self.click_on_top("button", {}, "window.open('https://quorvin.example/popup', '_blank');"
                                        "window.open('file:///etc/hostname', '_blank');")
        self.click_on_top("a", {"href": "https://quorvin.example/ctrl"}, modifier="ctrl")
        self.click_on_top("a", {"href": "tel:+441234", "target": "_blank"}, modifier="shift")
        opened = sandbox.opened_urls(before + 4)[before:]
        time.sleep(0.5)
        self.assertEqual(sorted(opened), ["https://quorvin.example/ctrl", "https://quorvin.example/popup",
                                          "mailto:gm@quorvin.example", "tel:+441234"])
        self.assertEqual(len(driver.window_handles), 1)
        self.assertEqual(driver.current_url, "app://localhost/index.html")

    def test_events_reach_listeners_with_event_and_payload(self):
        answer = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const api = window.__QUORVIN__;
            const seen = [];
            api.event.listen("install-progress", (e) => seen.push(e)).then(async (unlisten) => {
              await api.event.emit("install-progress", { message: "Downloading", percent: 40 });
              await api.event.emit("other-event", { message: "ignored", percent: 1 });
              await new Promise((r) => setTimeout(r, 300));
              await unlisten();
              await api.event.emit("install-progress", { message: "after", percent: 99 });
              await new Promise((r) => setTimeout(r, 300));
              done(seen.map((e) => ({ event: e.event, payload: e.payload })));
            }, (e) => done(String(e)));
        """)
        self.assertEqual(answer, [{"event": "install-progress",
                                   "payload": {"message": "Downloading", "percent": 40}}])

    def test_replies_keep_their_key_order_at_every_level(self):
        # The web view's own transfer of values reorders object keys; replies must reach the page
        # with the keys as the launcher wrote them, the same on every call.
        texts = {command: invoke_stringified(driver, command, 4)
                 for command in ("bootstrap_state", "check_launcher_update")}
        for command, replies in texts.items():
            self.assertTrue(all(r.startswith("{") for r in replies), replies)
            skeletons = [key_skeleton(r) for r in replies]
            for other in skeletons[1:]:
                self.assertEqual(other, skeletons[0], command)

        state = json.loads(texts["bootstrap_state"][0], object_pairs_hook=lambda pairs: pairs)
        self.assertEqual([k for k, _ in state], BOOTSTRAP_STATE_KEYS)
        members = dict(state)
        self.assertEqual([k for k, _ in members["manifest"]], CLIENT_MANIFEST_KEYS)
        self.assertEqual([k for k, _ in members["settings"]], LAUNCHER_SETTINGS_KEYS)

        # The whole reply of a disabled updater is known: the page sees exactly the compact text.
        self.assertEqual(texts["check_launcher_update"][0],
                         '{"current_version":"0.1.4","latest_version":"","update_available":false,'
                         '"download_url":"","notes":"","message":"Launcher updater is not enabled."}')

    def test_event_payloads_keep_their_key_order(self):
        answer = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const api = window.__QUORVIN__;
            const seen = [];
            const payload = { zeta: 1, alpha: { y: [ { b: 2, a: 1 } ], x: null }, message: "m" };
            api.event.listen("order-event", (e) => seen.push(JSON.stringify(e.payload)))
              .then(async (unlisten) => {
                await api.event.emit("order-event", payload);
                await new Promise((r) => setTimeout(r, 300));
                await unlisten();
                done(seen);
              }, (e) => done(String(e)));
        """)
        self.assertEqual(answer, ['{"zeta":1,"alpha":{"y":[{"b":2,"a":1}],"x":null},"message":"m"}'])

    def test_calls_without_the_page_secret_get_nothing(self):
        answer = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const handler = window.webkit.messageHandlers.quorvin;
            Promise.all(["bootstrap_state", "plugin:window|title", "no_such_command"].map(
                (cmd) => handler.postMessage({ cmd, args: "{}" }).then((r) => r, (e) => String(e))))
              .then(done);
        """)
        self.assertEqual([(r["ok"], json.loads(r["json"])) for r in answer],
                         [(False, "bootstrap_state not allowed"),
                          (False, "plugin:window|title not allowed"),
                          (False, "no_such_command not allowed")])

    def test_other_pages_are_never_loaded(self):
        requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(b"<title>foreign</title><script>window.__QUORVIN__</script>")

            def log_message(self, *args):
                pass

        # Threaded: the network process may open a connection it never uses.
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = f"http://127.0.0.1:{server.server_port}/page.html"
            driver.set_page_load_timeout(5)
            try:
                driver.get(url)
            except Exception:
                pass  # the refused load may be reported as an error or a time-out
            self.assertEqual(driver.current_url, "app://localhost/index.html")
            driver.execute_script(f"location.href = {url!r}")
            time.sleep(1)
            self.assertEqual(driver.current_url, "app://localhost/index.html")
            driver.execute_script("window.open('data:text/html,<p>x</p>', '_blank')")
            time.sleep(0.5)
            self.assertEqual(len(driver.window_handles), 1)
            self.assertEqual(requests, [])
            self.assertEqual(invoke(driver, "plugin:window|title"), {"ok": True, "value": TITLE})
        finally:
            server.shutdown()


def default_patch():
    """The 38 keys the page sends to save_settings, with the default choices."""
    return {
        "client_folder": "", "selected_shard": "live", "shard_host": "", "shard_tcp_port": 10300,
        "shard_udp_port": 10400, "apply_client_config": True, "resolution": "1280x720",
        "windowed": True, "sound_enabled": True, "name_style": "colored",
        "sound_effects_volume": 5, "music_volume": 5, "ambient_sounds_volume": 5,
        "ambient_music_volume": 5, "spell_effects": "all", "terrain_clip_plane": "far",
        "figure_clip_plane": "far", "shadows": "all", "snapback": "fast", "facial_morphs": "all",
        "show_monsters_npcs": True, "show_gravestones": True, "show_players": True,
        "show_groupmates": True, "show_guildmates": True, "show_enemy_players": True,
        "show_your_name": True, "tooltip_transparency": "25", "tooltip_delay": "none",
        "quickbars": "one", "spell_icon_width": 10, "spell_icon_height": 4,
        "oldest_spell_icons_first": False, "selected_realm": "", "username": "",
        "password": "", "remember_username": False, "remember_password": False,
    }


class CommandTest(unittest.TestCase):
    def test_refusals_of_unreadable_arguments_name_key_and_command(self):
        prefix = "invalid args `settings` for command `save_settings`: "
        cases = [
            (None, prefix + "command save_settings missing required key settings"),
            ({"Settings": default_patch()}, prefix + "command save_settings missing required key settings"),
            ({"settings": {}}, prefix + "missing field `client_folder`"),
            ({"settings": None}, prefix + "invalid type: null, expected struct SettingsPatch"),
            ({"settings": dict(default_patch(), music_volume=256)},
             prefix + "invalid value: integer `256`, expected u8"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                self.assertEqual(invoke(driver, "save_settings", args), {"ok": False, "error": error})
        self.assertFalse(os.path.exists(sandbox.settings_path()))

    def test_save_settings_writes_the_settings_file(self):
        patch = dict(default_patch(), shard_host="  play.quorvin.example ", music_volume=11,
                     username="arthur", remember_username=True, snapback="sideways")
        self.assertEqual(invoke(driver, "save_settings", {"settings": patch}),
                         {"ok": True, "value": None})
        with open(sandbox.settings_path()) as f:
            stored = json.load(f)
        self.assertEqual((stored["shard_host"], stored["music_volume"], stored["username"],
                          stored["snapback"]), ("play.quorvin.example", 10, "arthur", "fast"))

    def pick_folder(self, answer_dialog):
        driver.execute_script("""
            window.__pick = undefined;
            window.__QUORVIN__.core.invoke("choose_client_folder", { ignored: 1 }).then(
                (value) => { window.__pick = { ok: true, value }; },
                (error) => { window.__pick = { ok: false, error }; });""")
        dialog = find_window("Select Quorvin client folder")
        # The window keeps serving calls while the picker is open.
        self.assertEqual(invoke(driver, "plugin:window|title"), {"ok": True, "value": TITLE})
        self.assertIsNone(driver.execute_script("return window.__pick"))
        answer_dialog(dialog)
        deadline = time.time() + 10
        while time.time() < deadline:
            pick = driver.execute_script("return window.__pick")
            if pick is not None:
                return pick
            time.sleep(0.1)
        self.fail("the folder picker did not answer")

    def test_choose_client_folder_cancelled_gives_null(self):
        def cancel(dialog):
            xdotool("windowfocus", "--sync", dialog)
            xdotool("key", "--clearmodifiers", "Escape")
        self.assertEqual(self.pick_folder(cancel), {"ok": True, "value": None})

    def test_choose_client_folder_gives_the_chosen_folder(self):
        folder = os.path.join(sandbox.root, "Quorvin Client")
        os.makedirs(folder, exist_ok=True)

        def choose(dialog):
            xdotool("windowfocus", "--sync", dialog)
            # The picker opens on its recent files; go Home (the sandbox), then type the folder.
            xdotool("mousemove", "--window", dialog, "57", "59", "click", "1")
            time.sleep(0.5)
            xdotool("key", "--clearmodifiers", "ctrl+l")
            time.sleep(0.3)
            xdotool("type", "--delay", "20", folder + "/")
            time.sleep(0.3)
            xdotool("key", "--clearmodifiers", "Return")
        self.assertEqual(self.pick_folder(choose), {"ok": True, "value": folder})


class WindowCloseTest(unittest.TestCase):
    def test_closing_the_window_ends_the_launcher(self):
        box = Sandbox()
        others = set(xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$", check=False).split())
        own = start_driver(box)
        try:
            mine = set(xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$").split()) - others
            self.assertEqual(len(mine), 1)
            pid = int(xdotool("getwindowpid", mine.pop()))
            own.close()
            deadline = time.time() + 10
            while time.time() < deadline and process_running(pid):
                time.sleep(0.1)
            self.assertFalse(process_running(pid))
        finally:
            try:
                own.quit()
            except Exception:
                pass  # the session ended with its window
            box.remove()


def process_running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class StartFailureTest(unittest.TestCase):
    def run_launcher(self, env):
        return subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=60)

    def test_no_display_ends_with_101_and_the_shell_error(self):
        box = Sandbox()
        try:
            env = box.env()
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            result = self.run_launcher(env)
            self.assertEqual(result.returncode, 101)
            self.assertRegex(result.stderr, r"(?m)^error while running Quorvin launcher: .+")
        finally:
            box.remove()

    def test_data_folder_that_cannot_be_created_ends_with_101(self):
        box = Sandbox()
        try:
            blocker = os.path.join(box.root, "not-a-folder")
            open(blocker, "w").close()
            env = box.env()
            env["XDG_DATA_HOME"] = blocker
            result = self.run_launcher(env)
            self.assertEqual(result.returncode, 101)
            self.assertRegex(result.stderr, r"(?m)^failed to prepare launcher paths: Io\(.+\)$")
        finally:
            box.remove()


if __name__ == "__main__":
    unittest.main()
