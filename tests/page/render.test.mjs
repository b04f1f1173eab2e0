// How each part of a bootstrap_state reply reaches the screen.

import { test } from "node:test";
import assert from "node:assert/strict";
import { usePageHarness, countCalls, nextCall, setReply, release, waitForHeld, settle, text } from "./harness.mjs";
import { nativeState, stateWith, player } from "./fixtures.mjs";

const harness = usePageHarness();

async function openWith(state) {
  return harness.open({ script: { bootstrap_state: { value: state } } });
}

// Replaces the reply and draws it through Verify Files, as a player would.
async function redraw(page, reply) {
  await setReply(page, "bootstrap_state", reply);
  const before = await countCalls(page, "bootstrap_state");
  await page.evaluate(() => document.getElementById("verify-button").click());
  await nextCall(page, "bootstrap_state", before);
  await settle(page);
}

const serverCases = [
  {
    name: "game connection only, no world service",
    status: { online: true, players: 4, uptime: null, tcp_reachable: true, tcp_latency_ms: 12, http_reachable: false, http_latency_ms: null },
    label: "Reachable", detail: "4 players - Roster syncing - Game connection 12ms", hero: "4 online", dot: "dot online",
  },
  {
    name: "both reachable, latency of the game connection unknown",
    status: { online: true, players: 7, uptime: "5h 3m", tcp_reachable: true, tcp_latency_ms: null, http_reachable: true, http_latency_ms: 22 },
    label: "Online", detail: "7 players - 5h 3m - Game connection ready - World service 22ms", hero: "7 online", dot: "dot online",
  },
  {
    name: "world service only, its latency absent",
    status: { online: true, players: 2, uptime: "", tcp_reachable: false, tcp_latency_ms: null, http_reachable: true, http_latency_ms: undefined },
    label: "Online", detail: "2 players - World service ready", hero: "2 online", dot: "dot online",
  },
  {
    name: "down with nothing reachable",
    status: { online: false, players: 0, uptime: null, tcp_reachable: false, tcp_latency_ms: null, http_reachable: false, http_latency_ms: null },
    label: "Offline", detail: "Shard unavailable", hero: "Offline", dot: "dot offline",
  },
  {
    name: "declared down although the port answers",
    status: { online: false, players: 0, uptime: "0m", tcp_reachable: true, tcp_latency_ms: 30, http_reachable: false, http_latency_ms: null },
    label: "Offline", detail: "Shard unavailable - 0m - Game connection 30ms", hero: "Offline", dot: "dot offline",
  },
];

test("server status: state label, detail and telemetry texts", async () => {
  const { page } = await openWith(nativeState());
  for (const c of serverCases) {
    await redraw(page, { value: stateWith({ server_status: { ...c.status, active_players: [] } }) });
    const seen = await page.evaluate(() => ({
      label: document.getElementById("server-status").textContent,
      card: document.getElementById("server-card").textContent,
      detail: document.getElementById("server-detail").textContent,
      hero: document.getElementById("hero-server-value").textContent,
      dot: document.getElementById("server-dot").className,
    }));
    assert.deepEqual(seen, { label: c.label, card: c.label, detail: c.detail, hero: c.hero, dot: c.dot }, c.name);
  }
});

const rosterCases = [
  { name: "count without a roster", players: 5, list: [], count: "5", rows: 0, notices: ["Player roster is not published by the shard"] },
  { name: "nobody", players: 0, list: [], count: "0", rows: 0, notices: ["No public players online"] },
  { name: "negative count", players: -3, list: [], count: "0", rows: 0, notices: ["No public players online"] },
  { name: "count that is no number", players: "many", list: [], count: "0", rows: 0, notices: ["No public players online"] },
  {
    name: "more players listed than reported and more than fit",
    players: 3, list: Array.from({ length: 10 }, (_, i) => player(`P${i}`)), count: "10", rows: 8, notices: ["+2 more online"],
  },
  { name: "reported count above the listed players", players: 6, list: [player("A"), player("B")], count: "6", rows: 2, notices: [] },
];

test("active roster: count, rows and notices", async () => {
  const { page } = await openWith(nativeState());
  for (const c of rosterCases) {
    await redraw(page, { value: stateWith({ server_status: { players: c.players, active_players: c.list } }) });
    const seen = await page.evaluate(() => ({
      count: document.getElementById("roster-count").textContent,
      rows: document.querySelectorAll("#active-player-list .player-row").length,
      notices: Array.from(document.querySelectorAll("#active-player-list .player-empty"), (n) => n.textContent),
      last: document.getElementById("active-player-list").lastElementChild.className,
    }));
    assert.deepEqual({ count: seen.count, rows: seen.rows, notices: seen.notices }, { count: c.count, rows: c.rows, notices: c.notices }, c.name);
    if (c.notices.length) assert.equal(seen.last, "player-empty", `${c.name}: the notice comes last`);
  }
});

test("roster rows: fallbacks for missing player fields and where a player is", async () => {
  const players = [
    { name: "", shard: "", race: "", class: "", realm: "", zone: "", region: "" },
    { name: "Aife", shard: "", race: "Celt", class: "Druid", realm: "HIBERNIA", zone: "", region: "Connacht", level: 31 },
    { name: "Hroth", shard: "Test", race: "Troll", class: "Thane", realm: "Midgard", zone: "Jordheim", region: "x", level: 50 },
  ];
  const expectations = [
    { server_status: { server_name: "Status Name" }, server: {}, locations: ["Status Name", "Status Name - Connacht", "Test - Jordheim"] },
    { server_status: { server_name: "" }, server: { name: "Configured" }, locations: ["Configured", "Configured - Connacht", "Test - Jordheim"] },
    { server_status: { server_name: "" }, server: { name: "" }, locations: ["Quorvin", "Quorvin - Connacht", "Test - Jordheim"] },
  ];
  const { page } = await openWith(nativeState());
  for (const e of expectations) {
    await redraw(page, {
      value: stateWith({ server: e.server, server_status: { ...e.server_status, players: 3, active_players: players } }),
    });
    const rows = await page.evaluate(() => Array.from(document.querySelectorAll(".player-row"),
      (r) => [r.className, ...Array.from(r.children, (c) => `${c.tagName}:${c.textContent}`)]));
    assert.deepEqual(rows, [
      ["player-row", "STRONG:Unknown", "SPAN:Level 0 Unknown Unknown", `SMALL:${e.locations[0]}`],
      ["player-row hibernia", "STRONG:Aife", "SPAN:Level 31 Celt Druid", `SMALL:${e.locations[1]}`],
      ["player-row midgard", "STRONG:Hroth", "SPAN:Level 50 Troll Thane", `SMALL:${e.locations[2]}`],
    ]);
  }
});

test("news: at most six cards, links only where a URL is, fallbacks and preview news", async () => {
  const items = Array.from({ length: 7 }, (_, i) => ({
    category: i === 1 ? "" : `Cat${i}`, title: i === 1 ? "" : `Title ${i}`, body: i === 1 ? "" : `Body ${i}`,
    image: "", url: i === 2 ? "" : `https://quorvin.test/n${i}`,
  }));
  const { page } = await openWith(stateWith({ news: items }));
  const cards = await page.evaluate(() => Array.from(document.querySelectorAll("#news-list > .news-card"), (c) => ({
    tag: c.tagName, type: c.getAttribute("type"),
    thumb: c.firstElementChild.className,
    texts: Array.from(c.lastElementChild.children, (e) => `${e.tagName}${e.className ? "." + e.className : ""}:${e.textContent}`),
  })));
  assert.equal(cards.length, 6);
  assert.deepEqual(cards[0], { tag: "BUTTON", type: "button", thumb: "news-thumb", texts: ["P.eyebrow:Cat0", "H3:Title 0", "P:Body 0"] });
  assert.deepEqual(cards[1].texts, ["P.eyebrow:News", "H3:Quorvin", "P:"]);
  assert.equal(cards[2].tag, "ARTICLE", "an item without a URL is no link");

  await page.click(".news-card >> nth=3");
  await page.waitForFunction(() => window.__bridge.opened.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__bridge.opened), ["https://quorvin.test/n3"]);

  for (const news of [[], undefined]) {
    await redraw(page, { value: stateWith({ news }) });
    assert.deepEqual(await page.locator(".news-card h3").allTextContents(), [
      "Quorvin PvP Shard Returns", "Launcher News And Settings Are Live", "Read The Quorvin Rules Before You Play",
    ]);
  }
});

test("texts from the native side and from news are shown as text, never as markup", async () => {
  const markup = '<img src="x" onerror="window.__injected = true"><b>bold</b>';
  const { page } = await openWith(stateWith({
    client: { ok: false, message: markup },
    news: [{ category: markup, title: markup, body: markup, image: "", url: "" }],
    server_status: { active_players: [player(markup, markup, { race: markup, zone: markup })], uptime: markup },
    updater: { enabled: true, feedUrl: markup, downloadUrl: "", notes: markup },
  }));
  await settle(page);
  const seen = await page.evaluate(() => ({
    injected: window.__injected === true,
    elements: document.querySelectorAll("main img, main b, .side-rail img, .side-rail b, .dock b, #update-view b").length,
    summary: document.getElementById("client-summary").textContent,
    title: document.querySelector(".news-card h3").textContent,
    player: document.querySelector(".player-row strong").textContent,
  }));
  assert.deepEqual(seen, { injected: false, elements: 0, summary: markup, title: markup, player: markup });
  assert.ok((await text(page, "#server-detail")).includes(markup));
  assert.ok((await text(page, "#update-note")).startsWith(markup));

  await redraw(page, { error: markup });
  assert.equal(await text(page, "#action-note"), markup);
  assert.equal(await page.evaluate(() => document.querySelectorAll("#action-note *").length), 0);
});

test("theme: colours and images set the root properties, escaped, and an empty value keeps the last one", async () => {
  const image = 'C:\\Art\\"dusk".png';
  const { page } = await openWith(stateWith({
    theme: {
      backgroundImage: image, featureImage: "https://cdn.quorvin.test/f.png", newsImage: "theme/news.png",
      colors: { gold: "#112233", goldBright: "rgb(1, 2, 3)", red: "#440000", redHot: "#550000", ink: "#000001", text: "#eeeeee", muted: "#999999" },
    },
    news: [{ category: "a", title: "own image", body: "", image: "img\\pic.png", url: "" }, { category: "b", title: "theme image", body: "", image: "", url: "" }],
  }));
  const expected = {
    "--gold": "#112233", "--gold-bright": "rgb(1, 2, 3)", "--red": "#440000", "--red-hot": "#550000",
    "--ink": "#000001", "--text": "#eeeeee", "--muted": "#999999",
    "--launcher-bg": 'url("C:\\\\Art\\\\\\"dusk\\".png")',
    "--feature-bg": 'url("https://cdn.quorvin.test/f.png")',
    "--news-bg": 'url("theme/news.png")',
  };
  const readRoot = () => page.evaluate((names) => Object.fromEntries(
    names.map((n) => [n, document.documentElement.style.getPropertyValue(n).trim()])), Object.keys(expected));
  assert.deepEqual(await readRoot(), expected);
  const thumbs = await page.evaluate(() => Array.from(document.querySelectorAll(".news-thumb"),
    (t) => t.style.getPropertyValue("--thumb-bg").trim()));
  assert.deepEqual(thumbs, ['url("img\\\\pic.png")', 'url("theme/news.png")']);

  await redraw(page, { value: nativeState() });
  assert.deepEqual(await readRoot(), expected, "empty theme values leave the earlier ones on screen");
  const headingColour = await page.evaluate(() => getComputedStyle(document.querySelector(".news-section h2")).color);
  assert.equal(headingColour, "rgb(1, 2, 3)", "goldBright recolours the headings");
});

const updaterCases = [
  { name: "nothing configured", updater: { enabled: false, feedUrl: "", downloadUrl: "", notes: "" }, shown: false },
  {
    name: "enabled with a feed", updater: { enabled: true, feedUrl: "https://u.test/feed.json", downloadUrl: "", notes: "" },
    shown: true, note: "Launcher update feed is enabled. Feed: https://u.test/feed.json", checkDisabled: false, releaseHidden: true,
  },
  {
    name: "a feed but not enabled, with notes", updater: { enabled: false, feedUrl: "https://u.test/f", downloadUrl: "", notes: "Soon." },
    shown: true, note: "Soon. Feed: https://u.test/f", checkDisabled: true, releaseHidden: true,
  },
  {
    name: "enabled without a feed", updater: { enabled: true, feedUrl: "", downloadUrl: "", notes: "" },
    shown: true, note: "Launcher update feed is enabled.", checkDisabled: true, releaseHidden: true,
  },
  {
    name: "only a download link", updater: { enabled: false, feedUrl: "", downloadUrl: "https://u.test/setup.exe", notes: "" },
    shown: true, note: "Launcher update feed is configured but not enabled.", checkDisabled: true, releaseHidden: false,
  },
];

test("update section: shown or hidden, its note and its buttons", async () => {
  for (const c of updaterCases) {
    const { page } = await openWith(stateWith({ updater: c.updater }));
    const seen = await page.evaluate(() => ({
      shown: !document.getElementById("update-view").classList.contains("hidden"),
      note: document.getElementById("update-note").textContent,
      checkDisabled: document.getElementById("update-check-button").disabled,
      releaseHidden: document.getElementById("update-page-button").hidden,
    }));
    if (!c.shown) {
      assert.equal(seen.shown, false, c.name);
      continue;
    }
    assert.deepEqual(seen, { shown: true, note: c.note, checkDisabled: c.checkDisabled, releaseHidden: c.releaseHidden }, c.name);
  }
});

test("the last known launcher download link is kept once set", async () => {
  const { page } = await openWith(stateWith({ updater: { enabled: false, feedUrl: "", downloadUrl: "https://u.test/a.exe", notes: "" } }));
  await redraw(page, { value: stateWith({ updater: { enabled: true, feedUrl: "https://u.test/feed", downloadUrl: "", notes: "" } }) });
  assert.equal(await page.locator("#update-page-button").isVisible(), false, "the settings tab is not shown");
  assert.equal(await page.evaluate(() => document.getElementById("update-page-button").hidden), false);
  await page.click("#settings-tab-button");
  await page.click("#update-page-button");
  await page.waitForFunction(() => window.__bridge.opened.length === 1);
  assert.deepEqual(await page.evaluate(() => window.__bridge.opened), ["https://u.test/a.exe"]);
});

test("footer versions and the download page button", async () => {
  const cases = [
    { manifest: { launcherPackageVersion: "", clientPackageVersion: "", clientDownloadPage: "" }, label: "Launcher 0.1.4 - Client 1.0.0", hidden: true },
    { manifest: { launcherPackageVersion: "2.0.0", clientPackageVersion: "3.1", clientDownloadPage: "https://d.test" }, label: "Launcher 2.0.0 - Client 3.1", hidden: false },
  ];
  const { page } = await openWith(nativeState());
  for (const c of cases) {
    await redraw(page, { value: stateWith({ manifest: c.manifest }) });
    assert.equal(await text(page, "#version-label"), c.label);
    assert.equal(await text(page, "#path-label"), "");
    assert.equal(await page.evaluate(() => document.getElementById("download-page-button").hidden), c.hidden);
  }
});

const modeCases = [
  {
    name: "client missing, package staged", patch: { client: { ok: false, message: "Missing connect.exe. Install the DAoC client." }, package_available: true },
    texts: {
      "#client-badge": "Missing", "#hero-client-value": "Missing", "#client-card": "Not Ready",
      "#client-summary": "Missing connect.exe. Install the DAoC client.", "#account-summary": "Client setup is required before login.",
      "#install-message": "Point the launcher at an existing Quorvin client folder, or install/repair from the staged package.",
      "#primary-action": "Open Settings", "#action-note": "Client setup lives in Settings.", "#panel-title": "Ready Check",
    },
  },
  {
    name: "client missing, nothing staged", patch: { client: { ok: false, message: "Client folder not found." }, package_available: false },
    texts: { "#action-note": "No client package is staged or configured. Open Settings to choose a folder.", "#primary-action": "Open Settings" },
  },
  {
    name: "ready with a realm", patch: { settings: { selected_realm: "hibernia" } },
    texts: {
      "#client-badge": "Ready", "#hero-client-value": "Ready", "#client-card": "Ready", "#client-summary": "Ready",
      "#account-summary": "Ready for Hibernia.", "#primary-action": "Enter Quorvin",
      "#action-note": "Your account is created automatically on first login.", "#panel-title": "Enter Quorvin",
    },
  },
  { name: "ready without a realm", patch: { settings: { selected_realm: "" } }, texts: { "#account-summary": "Choose a realm, then log in to enter Quorvin." } },
  { name: "ready with an unknown realm", patch: { settings: { selected_realm: "Albion" } }, texts: { "#account-summary": "Choose a realm, then log in to enter Quorvin." } },
];

test("install and play modes: badge, cards, summaries, primary button and note", async () => {
  const { page } = await openWith(nativeState());
  for (const c of modeCases) {
    await redraw(page, { value: stateWith(c.patch) });
    for (const [selector, expected] of Object.entries(c.texts)) {
      assert.equal(await text(page, selector), expected, `${c.name}: ${selector}`);
    }
    assert.equal(await page.isDisabled("#primary-action"), false, c.name);
    assert.equal(await text(page, ".rail-status .panel-kicker"), "War Table");
  }
  await page.click("#settings-tab-button");
  assert.equal(await text(page, ".rail-status .panel-kicker"), "Client");
  assert.equal(await text(page, "#panel-title"), "Client Settings");
  await page.click("#main-tab-button");
  assert.equal(await text(page, "#panel-title"), "Enter Quorvin");
});

test("a failed refresh draws the fallback state with the configuration error until a refresh succeeds", async () => {
  const failure = "Could not read JSON config C:\\Quorvin\\launcher-config.json: expected value at line 1 column 1";
  const { page } = await harness.open({ script: { bootstrap_state: [{ error: failure }, { value: nativeState() }] } });
  const seen = await page.evaluate(() => {
    const t = (id) => document.getElementById(id).textContent;
    return {
      title: t("panel-title"), badge: t("client-badge"), hero: t("hero-client-value"), card: t("client-card"),
      primary: t("primary-action"), primaryDisabled: document.getElementById("primary-action").disabled,
      note: t("action-note"), summary: t("client-summary"), status: t("server-status"), detail: t("server-detail"),
      roster: t("active-player-list"), version: t("version-label"),
      news: Array.from(document.querySelectorAll(".news-card .eyebrow"), (e) => e.textContent),
      folder: document.getElementById("client-folder").value,
    };
  });
  assert.deepEqual(seen, {
    title: "Config Error", badge: "Error", hero: "Error", card: "Error", primary: "Fix Config", primaryDisabled: true,
    note: failure, summary: "Launcher config could not be loaded.", status: "Offline", detail: "Shard unavailable",
    roster: "No public players online", version: "Launcher 0.1.4 - Client 1.0.0",
    news: ["Open Beta", "Launcher", "Rules"], folder: "%LOCALAPPDATA%\\Quorvin\\Client",
  });

  await redraw(page, { value: nativeState() });
  assert.equal(await text(page, "#primary-action"), "Enter Quorvin");
  assert.equal(await page.isDisabled("#primary-action"), false);
  assert.equal(await text(page, "#version-label"), "Launcher 0.1.5 - Client 1.0.2");
});

test("the folder field keeps what the user types while it has the focus", async () => {
  const { page } = await openWith(nativeState());
  await page.click("#settings-tab-button");
  assert.equal(await page.inputValue("#client-folder"), "C:\\Games\\Quorvin");
  await page.focus("#client-folder");
  await page.keyboard.press("End");
  await page.keyboard.type("\\Sub");
  await redraw(page, { value: nativeState() });
  assert.equal(await page.inputValue("#client-folder"), "C:\\Games\\Quorvin\\Sub", "kept while focused");

  await page.evaluate(() => document.getElementById("client-folder").blur());
  await redraw(page, { value: stateWith({ settings: { client_folder: "" } }) });
  assert.equal(await page.inputValue("#client-folder"), "C:\\Users\\p\\AppData\\Local\\Quorvin\\Client", "the recommended path stands in");
  await redraw(page, { value: stateWith({ settings: { client_folder: "" }, manifest: { recommendedInstallPath: "" } }) });
  assert.equal(await page.inputValue("#client-folder"), "");
});

test("refreshes run at load and every ten seconds, also after a failure, and never wait for each other", async () => {
  const { page } = await harness.open({
    clock: true,
    script: { bootstrap_state: [{ value: nativeState() }, { error: "offline" }, { value: nativeState() }] },
  });
  assert.equal(await countCalls(page, "bootstrap_state"), 1);
  await page.clock.runFor(10000);
  await settle(page);
  assert.equal(await countCalls(page, "bootstrap_state"), 2);
  assert.equal(await text(page, "#panel-title"), "Config Error");
  await page.clock.runFor(10000);
  await settle(page);
  assert.equal(await countCalls(page, "bootstrap_state"), 3, "the timer goes on after a failed refresh");
  assert.equal(await text(page, "#panel-title"), "Enter Quorvin");

  // The timer does not wait for a pending refresh. Of two pending at once, the reply to the
  // later request stays on screen even when the older one arrives after it.
  await setReply(page, "bootstrap_state", { hold: true });
  await page.clock.runFor(10000);
  await page.evaluate(() => document.getElementById("verify-button").click());
  await waitForHeld(page, "bootstrap_state", 2);
  await release(page, "bootstrap_state", { value: stateWith({ server_status: { players: 11 } }) }, -1);
  await release(page, "bootstrap_state", { value: stateWith({ server_status: { players: 22 } }) });
  await settle(page);
  assert.equal(await text(page, "#roster-count"), "11");
});
