"""End-to-end tests of the launcher window, driven by WebKitWebDriver under Xvfb."""
import base64
import http.server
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
        self.assertEqual(driver.execute_script("return window.__bridgeAtStart"),
                         {"core": "function", "listen": "function", "opener": "function"})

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
        allowed = ["https://quorvin.example/rules?x=1", "http://", "mailto:gm@quorvin.example",
                   "tel:+441234567"]
        for url in allowed:
            with self.subTest(url=url):
                self.assertEqual(invoke(driver, "plugin:opener|open_url", {"url": url}),
                                 {"ok": True, "value": None})
        self.assertEqual(sorted(sandbox.opened_urls(len(allowed))), sorted(allowed))
        # The page's own opener call travels the same road.
        answer = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.__QUORVIN__.opener.openUrl('https://quorvin.example/news').then("
            "  () => done('opened'), (e) => done(e));")
        self.assertEqual(answer, "opened")
        self.assertIn("https://quorvin.example/news", sandbox.opened_urls(len(allowed) + 1))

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

    def test_calls_without_the_page_secret_get_nothing(self):
        answer = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const handler = window.webkit.messageHandlers.quorvin;
            Promise.all(["bootstrap_state", "plugin:window|title", "no_such_command"].map(
                (cmd) => handler.postMessage({ cmd, args: "{}" }).then((r) => r, (e) => String(e))))
              .then(done);
        """)
        self.assertEqual([(r["ok"], r["value"]) for r in answer],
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

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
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


if __name__ == "__main__":
    unittest.main()
