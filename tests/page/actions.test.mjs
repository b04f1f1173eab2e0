// What the player does: settings saves, launch target, realm, Browse, Install, Launch, the
// launcher update, external links, and the two guards of the page.

import { test } from "node:test";
import assert from "node:assert/strict";
import {
  usePageHarness, bridgeCalls, countCalls, nextCall, setReply, release, emit, settle, text,
} from "./harness.mjs";
import { nativeState, stateWith, storedSettings, settingsKeysSent } from "./fixtures.mjs";

const harness = usePageHarness();

function openWith(state, more = {}) {
  return harness.open({ script: { bootstrap_state: { value: state }, ...more } });
}

// The payload a save sends when nothing was changed since `stored` was drawn.
function payloadFor(stored, server = nativeState().server) {
  const live = (stored.selected_shard || "live") === "live";
  const payload = {};
  for (const key of settingsKeysSent) payload[key] = stored[key];
  Object.assign(payload, { resolution: "1280x720", windowed: true, sound_enabled: true });
  if (live) Object.assign(payload, { shard_host: server.host, shard_tcp_port: server.tcpPort, shard_udp_port: server.udpPort });
  return payload;
}

async function saveAfter(page, action) {
  const saves = await countCalls(page, "save_settings");
  await action();
  const call = await nextCall(page, "save_settings", saves);
  return call.args.settings;
}

// Typed text, a number among it, is committed when the player leaves the field.
const setText = (selector, value) => async (page) => {
  await page.fill(selector, value);
  await page.locator(selector).blur();
};
const choose = (selector, value) => (page) => page.selectOption(selector, value);
// A click toggles the box; the refresh after the save redraws the stored value at once.
const tick = (selector) => (page) => page.click(selector);

// Each change of a control saves the whole payload with that one value changed.
const saveCases = [
  ["folder text is trimmed", setText("#client-folder", "  D:\\Games\\DAoC  "), { client_folder: "D:\\Games\\DAoC" }],
  ["host text is trimmed", setText("#shard-host", "\u00a0 10.1.2.3 \t"), { shard_host: "10.1.2.3" }],
  ["empty TCP port", setText("#shard-tcp-port", ""), { shard_tcp_port: 10300 }],
  ["zero TCP port", setText("#shard-tcp-port", "0"), { shard_tcp_port: 10300 }],
  ["TCP port out of range goes as typed", setText("#shard-tcp-port", "70000"), { shard_tcp_port: 70000 }],
  ["fractional UDP port goes as typed", setText("#shard-udp-port", "2.5"), { shard_udp_port: 2.5 }],
  ["empty UDP port", setText("#shard-udp-port", ""), { shard_udp_port: 10400 }],
  ["empty volume", setText("#sound-effects-volume", ""), { sound_effects_volume: 0 }],
  ["volume above ten", setText("#music-volume", "11"), { music_volume: 11 }],
  ["negative volume", setText("#ambient-sounds-volume", "-1"), { ambient_sounds_volume: -1 }],
  ["ambient music", setText("#ambient-music-volume", "3"), { ambient_music_volume: 3 }],
  ["empty icon width", setText("#spell-icon-width", ""), { spell_icon_width: 10 }],
  ["zero icon width", setText("#spell-icon-width", "0"), { spell_icon_width: 10 }],
  ["icon width above twenty", setText("#spell-icon-width", "25"), { spell_icon_width: 25 }],
  ["empty icon height", setText("#spell-icon-height", ""), { spell_icon_height: 4 }],
  ["names", choose("#name-style", "plain"), { name_style: "plain" }],
  ["spell effects", choose("#spell-effects", "none"), { spell_effects: "none" }],
  ["terrain clip", choose("#terrain-clip-plane", "far"), { terrain_clip_plane: "far" }],
  ["figure clip", choose("#figure-clip-plane", "medium"), { figure_clip_plane: "medium" }],
  ["shadows", choose("#shadows", "self"), { shadows: "self" }],
  ["snapback", choose("#snapback", "off"), { snapback: "off" }],
  ["facial morphs", choose("#facial-morphs", "none"), { facial_morphs: "none" }],
  ["tooltip transparency", choose("#tooltip-transparency", "100"), { tooltip_transparency: "100" }],
  ["tooltip delay", choose("#tooltip-delay", "normal"), { tooltip_delay: "normal" }],
  ["quickbars", choose("#quickbars", "three"), { quickbars: "three" }],
  ["apply before launch", tick("#apply-client-config"), { apply_client_config: false }],
  ["monsters", tick("#show-monsters-npcs"), { show_monsters_npcs: false }],
  ["gravestones", tick("#show-gravestones"), { show_gravestones: true }],
  ["players", tick("#show-players"), { show_players: false }],
  ["groupmates", tick("#show-groupmates"), { show_groupmates: false }],
  ["guildmates", tick("#show-guildmates"), { show_guildmates: true }],
  ["enemy players", tick("#show-enemy-players"), { show_enemy_players: false }],
  ["your name", tick("#show-your-name"), { show_your_name: false }],
  ["oldest first", tick("#oldest-spell-icons-first"), { oldest_spell_icons_first: true }],
];

test("each control change saves the full payload, keys in order, with its value and fallbacks", async () => {
  const { page } = await openWith(nativeState());
  await page.click("#settings-tab-button");
  const base = payloadFor(storedSettings());
  for (const [name, act, changed] of saveCases) {
    const refreshes = await countCalls(page, "bootstrap_state");
    const payload = await saveAfter(page, () => act(page));
    assert.deepEqual(Object.keys(payload), settingsKeysSent, `${name}: the 38 keys in order`);
    assert.deepEqual(payload, { ...base, ...changed }, name);
    await nextCall(page, "bootstrap_state", refreshes);
    await settle(page);
  }
});

test("the login fields save trimmed user name, password as typed and the remember boxes", async () => {
  const { page } = await openWith(nativeState());
  await page.click("#primary-action");
  const cases = [
    [setText("#username", "  Brennus  "), { username: "Brennus" }],
    [setText("#password", " secret "), { username: "Brennus", password: " secret " }],
    [tick("#remember-username"), { username: "Brennus", password: " secret ", remember_username: true }],
    [tick("#remember-password"), { username: "Brennus", password: " secret ", remember_password: true }],
  ];
  for (const [act, changed] of cases) {
    const payload = await saveAfter(page, () => act(page));
    assert.deepEqual(payload, { ...payloadFor(storedSettings()), ...changed });
    await settle(page);
  }
  assert.equal(await page.inputValue("#username"), "  Brennus  ", "with the remember boxes off a refresh leaves typed text");
  assert.equal(await page.inputValue("#password"), " secret ");
});

test("remembered login values fill the fields unless they have the focus", async () => {
  const { page } = await openWith(stateWith({
    settings: { username: "Stored", password: "pw", remember_username: true, remember_password: true },
  }));
  assert.equal(await page.inputValue("#username"), "Stored");
  assert.equal(await page.inputValue("#password"), "pw");
  assert.equal(await page.isChecked("#remember-username"), true);
  await page.click("#primary-action");
  await page.fill("#username", "Typing");
  await page.evaluate(() => document.getElementById("verify-button").click());
  await settle(page);
  assert.equal(await page.inputValue("#username"), "Typing");
  assert.equal(await page.inputValue("#password"), "pw");
});

test("a save the native side refuses shows nothing and is not followed by a refresh", async () => {
  const refusal = "invalid args `settings` for command `save_settings`: invalid value: integer `70000`, expected u16";
  const { page } = await openWith(nativeState(), { save_settings: { error: refusal } });
  await page.click("#settings-tab-button");
  const note = await text(page, "#action-note");
  const refreshes = await countCalls(page, "bootstrap_state");
  await saveAfter(page, () => setText("#shard-tcp-port", "70000")(page));
  await settle(page);
  assert.equal(await countCalls(page, "bootstrap_state"), refreshes);
  assert.equal(await text(page, "#action-note"), note);
});

test("launch target: what the server fields show and whether they can be edited", async () => {
  const cases = [
    { stored: { selected_shard: "live", shard_host: "ignored", shard_tcp_port: 1, shard_udp_port: 2 }, fields: ["live", "play.quorvin.test", "10300", "10400"], disabled: [true, true, true] },
    { stored: { selected_shard: "local", shard_host: "x", shard_tcp_port: 7100, shard_udp_port: 0 }, fields: ["local", "127.0.0.1", "7100", "10400"], disabled: [true, false, false] },
    { stored: { selected_shard: "custom", shard_host: "", shard_tcp_port: 0, shard_udp_port: 9 }, fields: ["custom", "play.quorvin.test", "10300", "9"], disabled: [false, false, false] },
    { stored: { selected_shard: "", shard_host: "h", shard_tcp_port: 5, shard_udp_port: 6 }, fields: ["live", "play.quorvin.test", "10300", "10400"], disabled: [true, true, true] },
  ];
  for (const c of cases) {
    const { page } = await openWith(stateWith({ settings: c.stored }));
    const seen = await page.evaluate(() => ["shard-select", "shard-host", "shard-tcp-port", "shard-udp-port"].map((id) => document.getElementById(id).value));
    const disabled = await page.evaluate(() => ["shard-host", "shard-tcp-port", "shard-udp-port"].map((id) => document.getElementById(id).disabled));
    assert.deepEqual({ seen, disabled }, { seen: c.fields, disabled: c.disabled }, JSON.stringify(c.stored));
  }
});

test("switching the launch target updates the fields before the save", async () => {
  const steps = [
    ["custom", "local", { shard_host: "127.0.0.1", shard_tcp_port: 7000, shard_udp_port: 7001 }, [true, false, false]],
    ["custom", "live", { shard_host: "play.quorvin.test", shard_tcp_port: 10300, shard_udp_port: 10400 }, [true, true, true]],
    ["live", "custom", { shard_host: "play.quorvin.test", shard_tcp_port: 10300, shard_udp_port: 10400 }, [false, false, false]],
  ];
  for (const [stored, target, sent, disabled] of steps) {
    const { page } = await openWith(stateWith({ settings: { selected_shard: stored } }), { save_settings: { hold: true } });
    await page.click("#settings-tab-button");
    const payload = await saveAfter(page, () => page.selectOption("#shard-select", target));
    assert.deepEqual(
      { selected_shard: payload.selected_shard, shard_host: payload.shard_host, shard_tcp_port: payload.shard_tcp_port, shard_udp_port: payload.shard_udp_port },
      { selected_shard: target, ...sent }, target);
    assert.deepEqual(await page.evaluate(() => ["shard-host", "shard-tcp-port", "shard-udp-port"].map((id) => document.getElementById(id).disabled)), disabled, target);
  }
});

test("realm choice: highlighted at once, saved, login note cleared; a refused save shows nothing", async () => {
  const { page } = await openWith(stateWith({ settings: { selected_realm: "" } }), { save_settings: { hold: true } });
  await page.click("#primary-action");
  await page.evaluate(() => { document.getElementById("login-note").textContent = "old note"; });
  await page.click(".realm-card.hibernia");
  await page.waitForFunction(() => window.__bridge.pending.some((p) => p.command === "save_settings"));
  const seen = await page.evaluate(() => ({
    selected: Array.from(document.querySelectorAll(".realm-card.selected"), (c) => c.dataset.realm),
    loginNote: document.getElementById("login-note").textContent,
    sent: window.__bridge.calls.filter((c) => c.command === "save_settings").at(-1).args.settings.selected_realm,
  }));
  assert.deepEqual(seen, { selected: ["hibernia"], loginNote: "", sent: "hibernia" });

  const note = await text(page, "#action-note");
  const refreshes = await countCalls(page, "bootstrap_state");
  await release(page, "save_settings", { error: "Access is denied. (os error 5)" });
  await settle(page);
  assert.equal(await countCalls(page, "bootstrap_state"), refreshes);
  assert.equal(await text(page, "#action-note"), note);
});

test("Browse: a chosen folder is saved, a cancel changes nothing, a failure is shown", async () => {
  const cases = [
    { reply: { value: "E:\\Quorvin Client" }, folder: "E:\\Quorvin Client", saved: true, note: null },
    { reply: { value: null }, folder: "C:\\Games\\Quorvin", saved: false, note: null },
    { reply: { value: "" }, folder: "C:\\Games\\Quorvin", saved: false, note: null },
    { reply: { error: "Folder picker failed: task 7 panicked" }, folder: "C:\\Games\\Quorvin", saved: false, note: "Folder picker failed: task 7 panicked" },
    { reply: { value: "F:\\Client" }, save: { error: "Permission denied (os error 13)" }, folder: "F:\\Client", saved: true, note: "Permission denied (os error 13)" },
  ];
  for (const c of cases) {
    const { page } = await openWith(nativeState(), { choose_client_folder: c.reply, save_settings: c.save ?? { value: null } });
    await page.click("#settings-tab-button");
    const note = await text(page, "#action-note");
    await page.click("#browse-button");
    await page.waitForFunction(() => window.__bridge.calls.some((x) => x.command === "choose_client_folder"));
    await settle(page);
    const [pick] = await bridgeCalls(page, "choose_client_folder");
    assert.deepEqual(pick.args, {}, "the picker gets no arguments");
    const saves = await bridgeCalls(page, "save_settings");
    assert.equal(saves.length, c.saved ? 1 : 0, JSON.stringify(c.reply));
    if (c.saved) assert.equal(saves[0].args.settings.client_folder, c.folder);
    if (!c.save) assert.equal(await page.inputValue("#client-folder"), c.saved ? "C:\\Games\\Quorvin" : c.folder, "the refresh redraws the stored folder");
    assert.equal(await text(page, "#action-note"), c.note ?? note);
  }
});

async function busyTexts(page) {
  return page.evaluate(() => {
    const t = (id) => document.getElementById(id).textContent;
    return {
      title: t("panel-title"), badge: t("client-badge"), hero: t("hero-client-value"), card: t("client-card"),
      primary: t("primary-action"), primaryDisabled: document.getElementById("primary-action").disabled,
      progressShown: !document.getElementById("progress-view").classList.contains("hidden"),
      settingsShown: !document.getElementById("settings-tab").classList.contains("hidden"),
    };
  });
}

test("Install: busy view, progress events, refresh before the end, and no second run meanwhile", async () => {
  // The save that the folder field's change starts stays pending, as a slow disk would keep it.
  const { page } = await openWith(stateWith({ updater: { enabled: true, feedUrl: "https://u.test/feed", downloadUrl: "", notes: "" } }), {
    install_client: { hold: true }, save_settings: { hold: true },
  });
  await page.click("#settings-tab-button");
  await page.fill("#client-folder", "  E:\\Quorvin  ");
  await page.click("#repair-button");
  const [install] = await bridgeCalls(page, "install_client");
  assert.deepEqual(install.args, { targetFolder: "E:\\Quorvin" }, "the field's text goes, trimmed");
  assert.deepEqual(await busyTexts(page), {
    title: "Installing Client", badge: "Busy", hero: "Working", card: "Installing", primary: "Working",
    primaryDisabled: true, progressShown: true, settingsShown: true,
  });
  assert.equal(await text(page, "#progress-label"), "Preparing install...");

  for (const [payload, label, width] of [
    [{ message: "Downloading client package...", percent: 42 }, "Downloading client package...", "42%"],
    [{ message: "Over the top", percent: 120 }, "Over the top", "100%"],
    [{ message: "Below", percent: -5 }, "Below", "0%"],
  ]) {
    await emit(page, "install-progress", payload);
    assert.equal(await text(page, "#progress-label"), label);
    assert.equal(await page.evaluate(() => document.getElementById("progress-fill").style.width), width);
  }

  // Neither a second install nor a launcher update can start while this one runs.
  assert.equal(await page.isDisabled("#repair-button"), true);
  assert.equal(await page.isDisabled("#update-check-button"), true);
  await page.evaluate(() => { document.getElementById("repair-button").click(); document.getElementById("update-check-button").click(); });

  // Renders while busy force the settings tab back.
  await page.click("#main-tab-button");
  await page.evaluate(() => document.getElementById("verify-button").click());
  await settle(page);
  assert.equal((await busyTexts(page)).settingsShown, true);

  await setReply(page, "bootstrap_state", { hold: true });
  const refreshes = await countCalls(page, "bootstrap_state");
  await release(page, "install_client", { value: null });
  await nextCall(page, "bootstrap_state", refreshes);
  assert.equal((await busyTexts(page)).progressShown, true, "the refresh after the install runs inside the busy view");
  await release(page, "bootstrap_state", { value: nativeState() });
  await settle(page);
  assert.deepEqual(await busyTexts(page), {
    title: "Client Settings", badge: "Ready", hero: "Ready", card: "Ready", primary: "Enter Quorvin",
    primaryDisabled: false, progressShown: false, settingsShown: true,
  });
  assert.equal(await countCalls(page, "install_client"), 1);
  assert.equal(await countCalls(page, "install_launcher_update"), 0);

  await emit(page, "install-progress", { message: "Late event", percent: 7 });
  assert.equal(await text(page, "#progress-label"), "Late event", "events update the hidden progress view too");
});

test("Install failure: the error shows in the action note once the busy view ends", async () => {
  const { page } = await openWith(nativeState(), { install_client: { hold: true } });
  await page.click("#settings-tab-button");
  await page.click("#repair-button");
  const refreshes = await countCalls(page, "bootstrap_state");
  await release(page, "install_client", { error: "No direct ZIP URL is configured." });
  await settle(page);
  assert.equal(await countCalls(page, "bootstrap_state"), refreshes, "no refresh after a failed install");
  assert.equal((await busyTexts(page)).progressShown, false);
  assert.equal(await text(page, "#action-note"), "No direct ZIP URL is configured.");
  assert.equal(await page.isDisabled("#repair-button"), false);
});

test("Launch: realm check, save first, arguments sent, failures shown, dialog stays open", async () => {
  const cases = [
    {
      name: "no realm", realm: "", launch: { value: null },
      launched: false, loginNote: "Select Albion, Hibernia, or Midgard first.", actionNote: "Select a realm before launch.",
    },
    { name: "rejected", realm: "albion", launch: { error: "Enter a username first." }, launched: true, loginNote: "", actionNote: "Enter a username first." },
    { name: "accepted", realm: "midgard", launch: { value: null }, launched: true, loginNote: "", actionNote: "Your account is created automatically on first login." },
    { name: "save refused", realm: "albion", save: { error: "disk full" }, launch: { value: null }, launched: false, loginNote: "stale", actionNote: "Your account is created automatically on first login." },
  ];
  for (const c of cases) {
    const { page } = await openWith(stateWith({ settings: { selected_realm: c.realm } }), {
      launch_game: c.launch, save_settings: c.save ?? { value: null },
    });
    await page.click("#primary-action");
    assert.equal(await page.evaluate(() => document.getElementById("login-dialog").open), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), "username");
    await page.fill("#username", "  Brennus ");
    await page.fill("#password", " p@ss ");
    await page.evaluate(() => { document.getElementById("login-note").textContent = "stale"; });
    const saves = await countCalls(page, "save_settings");
    await page.click("#login-submit");
    await nextCall(page, "save_settings", saves);
    await settle(page);
    const launches = await bridgeCalls(page, "launch_game");
    assert.equal(launches.length, c.launched ? 1 : 0, c.name);
    if (c.launched) assert.deepEqual(launches[0].args, { username: "Brennus", password: " p@ss " }, c.name);
    assert.equal(await text(page, "#login-note"), c.loginNote, c.name);
    assert.equal(await text(page, "#action-note"), c.actionNote, c.name);
    assert.equal(await page.evaluate(() => document.getElementById("login-dialog").open), true, `${c.name}: the dialog stays open`);
    await page.waitForFunction(() => !document.getElementById("login-submit").disabled, null, { timeout: 5000 });
  }
});

test("Launch: a double click starts one launch; clicks and keys wait for the reply and a second, then launch again", async () => {
  const { page } = await harness.open({
    clock: true,
    script: { bootstrap_state: { value: nativeState() }, save_settings: { hold: true }, launch_game: { hold: true } },
  });
  // The page's time moves only when the test says so.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 10));
  await page.click("#primary-action");
  await page.dblclick("#login-submit");
  await nextCall(page, "save_settings", 0);
  assert.equal(await page.isDisabled("#login-submit"), true, "disabled while the save is pending");

  // Neither a click nor Enter or Space on the button starts anything while the save or the
  // launch is pending, nor within a second of the click when the launch replied sooner.
  const tryAgain = async () => {
    await page.click("#login-submit", { force: true });
    await page.evaluate(() => document.getElementById("login-submit").focus());
    await page.keyboard.press("Enter");
    await page.keyboard.press("Space");
    await settle(page);
  };
  await tryAgain();
  assert.equal(await countCalls(page, "save_settings"), 1);
  await release(page, "save_settings", { value: null });
  await nextCall(page, "launch_game", 0);
  assert.equal(await page.isDisabled("#login-submit"), true, "disabled while the launch is pending");
  await tryAgain();
  await release(page, "launch_game", { value: null });
  await settle(page);
  await page.clock.runFor(900);
  await settle(page);
  assert.equal(await page.isDisabled("#login-submit"), true, "disabled for a second from the click");
  await tryAgain();
  assert.equal(await countCalls(page, "save_settings"), 1);
  assert.equal(await countCalls(page, "launch_game"), 1);

  await page.clock.runFor(100);
  await settle(page);
  assert.equal(await page.isDisabled("#login-submit"), false);
  assert.equal(await page.evaluate(() => document.getElementById("login-dialog").open), true);

  // A deliberate click after that starts the next client. A launch slower than the second
  // frees the button with its reply.
  await page.click("#login-submit");
  await nextCall(page, "save_settings", 1);
  await page.clock.runFor(1500);
  await release(page, "save_settings", { value: null });
  await nextCall(page, "launch_game", 1);
  assert.equal(await page.isDisabled("#login-submit"), true);
  await release(page, "launch_game", { error: "connect.exe not found." });
  await settle(page);
  assert.equal(await page.isDisabled("#login-submit"), false);
  assert.equal(await text(page, "#action-note"), "connect.exe not found.");
  assert.equal(await countCalls(page, "launch_game"), 2);
});

test("the primary button opens the settings in install mode and the login dialog in play mode", async () => {
  const { page } = await openWith(stateWith({ client: { ok: false, message: "Client folder not found." } }));
  await page.click("#primary-action");
  assert.equal(await page.isVisible("#settings-tab"), true);
  assert.equal(await page.evaluate(() => document.getElementById("login-dialog").open), false);
  await page.click("#main-tab-button");
  assert.equal(await page.isVisible("#main-tab"), true);

  const play = await openWith(nativeState());
  await play.page.click("#primary-action");
  assert.equal(await play.page.evaluate(() => document.getElementById("login-dialog").open), true);
  await play.page.click("#close-login");
  assert.equal(await play.page.evaluate(() => document.getElementById("login-dialog").open), false);
});

const updateCases = [
  {
    name: "update found",
    reply: { value: { status: { current_version: "0.1.4", latest_version: "0.2.0", update_available: true, download_url: "https://u.test/setup-0.2.0.exe", notes: "Faster start.", message: "Launcher 0.2.0 is available." }, installer_path: "/tmp/setup.exe" } },
    note: "Launcher 0.2.0 is available. Faster start.", releaseHidden: false, opens: "https://u.test/setup-0.2.0.exe",
  },
  {
    name: "up to date",
    reply: { value: { status: { current_version: "0.1.4", latest_version: "0.1.4", update_available: false, download_url: "", notes: "", message: "Launcher is up to date." }, installer_path: "" } },
    note: "Launcher is up to date.", releaseHidden: true,
  },
  {
    name: "a status without the result around it",
    reply: { value: { current_version: "0.1.4", latest_version: "", update_available: false, download_url: "", notes: "", message: "Update feed did not include a launcher version." } },
    note: "Update feed did not include a launcher version.", releaseHidden: true,
  },
  { name: "rejected", reply: { error: "HTTP status client error (404 Not Found)" }, note: "Update check failed: HTTP status client error (404 Not Found)", releaseHidden: true },
];

test("launcher update: busy view, then the result in the update note and the release link", async () => {
  const updater = { enabled: true, feedUrl: "https://u.test/feed.json", downloadUrl: "", notes: "" };
  for (const c of updateCases) {
    const { page } = await openWith(stateWith({ updater }), { install_launcher_update: { hold: true } });
    await page.click("#settings-tab-button");
    await page.click("#update-check-button");
    const [call] = await bridgeCalls(page, "install_launcher_update");
    assert.deepEqual(call.args, {});
    const during = await page.evaluate(() => ({
      title: document.getElementById("panel-title").textContent,
      progress: document.getElementById("progress-label").textContent,
      note: document.getElementById("update-note").textContent,
      check: document.getElementById("update-check-button").disabled,
      repair: document.getElementById("repair-button").disabled,
      width: document.getElementById("progress-fill").style.width,
    }));
    assert.deepEqual(during, {
      title: "Updating Launcher", progress: "Checking launcher update feed...", note: "Checking launcher update feed...",
      check: true, repair: true, width: "0%",
    }, c.name);
    await emit(page, "install-progress", { message: "Downloading launcher update...", percent: 55 });
    assert.equal(await text(page, "#progress-label"), "Downloading launcher update...");

    await release(page, "install_launcher_update", c.reply);
    await settle(page);
    const after = await page.evaluate(() => ({
      note: document.getElementById("update-note").textContent,
      releaseHidden: document.getElementById("update-page-button").hidden,
      check: document.getElementById("update-check-button").disabled,
      title: document.getElementById("panel-title").textContent,
      progressShown: !document.getElementById("progress-view").classList.contains("hidden"),
    }));
    assert.deepEqual(after, { note: c.note, releaseHidden: c.releaseHidden, check: false, title: "Client Settings", progressShown: false }, c.name);
    if (c.opens) {
      await page.click("#update-page-button");
      await page.waitForFunction(() => window.__bridge.opened.length > 0);
      assert.deepEqual(await page.evaluate(() => window.__bridge.opened), [c.opens]);
    }
    assert.equal(await countCalls(page, "install_client"), 0);
  }
});

test("external links: configured addresses, built-in ones, and the browser fallback", async () => {
  const configured = [
    ["#discord-link", "https://chat.quorvin.test/invite"],
    ["#rules-link", "https://quorvin.test/rules"],
    ["#download-page-button", "https://files.quorvin.test/client"],
    [".news-card", "https://quorvin.test/news/keeps"],
  ];
  const { page } = await openWith(nativeState());
  await page.click("#settings-tab-button");
  for (const [selector, url] of configured) {
    await page.evaluate((s) => document.querySelector(s).click(), selector);
    await page.waitForFunction((u) => window.__bridge.opened.at(-1) === u, url);
  }

  const builtIn = await openWith(stateWith({
    manifest: { discordUrl: "", rulesUrl: "", clientDownloadPage: "" },
    updater: { enabled: true, feedUrl: "https://u.test/f", downloadUrl: "", notes: "" },
  }));
  for (const [selector, url] of [
    ["#discord-link", "https://quorvin.example/discord.html"],
    ["#rules-link", "https://quorvin.example/rules.html"],
    ["#download-page-button", "https://quorvin.example/download.html"],
    ["#update-page-button", "https://quorvin.example/downloads/QuorvinLauncherSetup.exe"],
  ]) {
    await builtIn.page.evaluate((s) => document.querySelector(s).click(), selector);
    await builtIn.page.waitForFunction((u) => window.__bridge.opened.at(-1) === u, url);
  }

  // The opener refuses: a new browsing context opens the page, with neither opener nor referrer;
  // an address of another scheme is not opened at all.
  const refused = await harness.open({
    script: { bootstrap_state: { value: stateWith({ manifest: { rulesUrl: "javascript:window.__ran = true", discordUrl: "https://chat.quorvin.test/x" } }) } },
    openUrlFails: true,
  });
  const [popup] = await Promise.all([refused.context.waitForEvent("page"), refused.page.click("#discord-link")]);
  await popup.waitForURL("https://chat.quorvin.test/x");
  assert.equal(await popup.evaluate(() => window.opener), null);
  assert.equal(refused.external.find((r) => r.url === "https://chat.quorvin.test/x").referer, null);
  await refused.page.click("#rules-link");
  await settle(refused.page);
  assert.equal(await refused.page.evaluate(() => window.__ran === true), false);
  assert.equal(refused.context.pages().length, 2, "only the one popup opened");
  assert.ok(refused.page.url().startsWith("http://127.0.0.1"));
});

// --- the two guards ---

test("while the fallback state is drawn no save is sent, and the action note says so", async () => {
  const notSaved = "Settings were not saved: the launcher config is not loaded.";
  const { page } = await harness.open({
    script: { bootstrap_state: { error: "Could not read JSON config x: trailing comma" }, choose_client_folder: { value: "G:\\Picked" } },
  });
  await page.click("#settings-tab-button");
  const attempts = [
    ["a control change", () => page.selectOption("#name-style", "plain")],
    ["a typed folder", setText("#client-folder", "H:\\Typed").bind(null, page)],
    ["Browse", () => page.click("#browse-button")],
    ["a realm click", async () => { await page.evaluate(() => document.querySelector(".realm-card.albion").click()); }],
    ["the login button", async () => { await page.evaluate(() => document.getElementById("login-submit").click()); }],
  ];
  for (const [name, attempt] of attempts) {
    await page.evaluate(() => { document.getElementById("action-note").textContent = ""; });
    await attempt();
    await page.waitForFunction((t) => document.getElementById("action-note").textContent === t, notSaved);
    assert.equal(await countCalls(page, "save_settings"), 0, name);
  }
  assert.equal(await countCalls(page, "launch_game"), 0);

  await setReply(page, "bootstrap_state", { value: nativeState() });
  await page.click("#verify-button");
  await page.waitForFunction(() => document.getElementById("primary-action").textContent === "Enter Quorvin");
  await saveAfter(page, () => page.selectOption("#name-style", "plain"));
});

test("no save is sent before the first state has been drawn", async () => {
  const { page } = await harness.open({ script: { bootstrap_state: { hold: true } }, waitForRender: false });
  await page.waitForFunction(() => window.__bridge.calls.length === 1);
  await page.evaluate(() => {
    const box = document.getElementById("show-players");
    box.checked = true;
    box.dispatchEvent(new Event("change"));
  });
  await page.waitForFunction(() => document.getElementById("action-note").textContent !== "");
  assert.equal(await countCalls(page, "save_settings"), 0);
});
