// The document as it stands before the first reply, the preview mode, and the two images.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { usePageHarness, frontendDir, bridgeCalls, text, settle } from "./harness.mjs";

const harness = usePageHarness();

const allIds = [
  "main-tab-button", "settings-tab-button", "discord-link", "rules-link", "panel-title", "client-badge",
  "server-card", "client-card", "roster-count", "active-player-list", "account-summary", "primary-action",
  "action-note", "main-tab", "client-summary", "news-list", "settings-tab", "install-view",
  "install-message", "client-folder", "browse-button", "verify-button", "repair-button",
  "download-page-button", "shard-select", "shard-host", "shard-tcp-port", "shard-udp-port", "update-view",
  "update-note", "update-check-button", "update-page-button", "name-style", "sound-effects-volume",
  "music-volume", "ambient-sounds-volume", "ambient-music-volume", "spell-effects", "terrain-clip-plane",
  "figure-clip-plane", "shadows", "snapback", "facial-morphs", "show-monsters-npcs", "show-groupmates",
  "show-gravestones", "show-guildmates", "show-players", "show-enemy-players", "show-your-name",
  "tooltip-transparency", "tooltip-delay", "quickbars", "spell-icon-width", "spell-icon-height",
  "apply-client-config", "oldest-spell-icons-first", "progress-view", "progress-label", "progress-fill",
  "version-label", "server-dot", "server-status", "server-detail", "path-label", "login-dialog",
  "close-login", "login-view", "username", "password", "remember-username", "remember-password",
  "login-note", "login-submit", "hero-server-value", "hero-client-value",
];

// A page whose first state request never returns shows the document as written.
async function openUnanswered() {
  return harness.open({ script: { bootstrap_state: { hold: true } }, waitForRender: false });
}

test("the document carries every id once, its head, and no form, inline script or inline style", async () => {
  const { page } = await openUnanswered();
  assert.equal(allIds.length, 76);
  const doc = await page.evaluate(() => ({
    ids: Array.from(document.querySelectorAll("[id]"), (e) => e.id),
    lang: document.documentElement.lang,
    charset: document.characterSet,
    title: document.title,
    viewport: document.querySelector('meta[name="viewport"]')?.content,
    styleLinks: Array.from(document.querySelectorAll('link[rel="stylesheet"]'), (l) => l.getAttribute("href")),
    lastBodyChild: (() => {
      const last = document.body.lastElementChild;
      return { tag: last.tagName, type: last.type, src: last.getAttribute("src") };
    })(),
    scripts: document.scripts.length,
    forms: document.forms.length,
    inlineStyles: document.querySelectorAll("style, [style]").length,
    inlineScripts: Array.from(document.scripts).filter((s) => !s.src).length,
    untypedButtons: Array.from(document.querySelectorAll("button:not([type])"), (b) => b.id),
    otherTypes: Array.from(document.querySelectorAll("button[type]"), (b) => b.type).filter((t) => t !== "button"),
  }));
  assert.deepEqual([...doc.ids].sort(), [...allIds].sort());
  assert.equal(new Set(doc.ids).size, doc.ids.length, "no id is used twice");
  assert.equal(doc.lang, "en");
  assert.equal(doc.charset, "UTF-8");
  assert.equal(doc.title, "Quorvin Launcher");
  assert.equal(doc.viewport, "width=device-width, initial-scale=1.0");
  assert.deepEqual(doc.styleLinks, ["./styles.css?v=7"]);
  assert.deepEqual(doc.lastBodyChild, { tag: "SCRIPT", type: "module", src: "./main.js?v=16" });
  assert.equal(doc.scripts, 1);
  assert.equal(doc.forms, 0);
  assert.equal(doc.inlineStyles, 0);
  assert.equal(doc.inlineScripts, 0);
  assert.deepEqual(doc.untypedButtons.sort(), ["browse-button", "primary-action", "repair-button", "verify-button"]);
  assert.deepEqual(doc.otherTypes, []);
});

test("until the native side answers, the page shows the texts and states at load", async () => {
  const { page } = await openUnanswered();
  await page.waitForFunction(() => window.__bridge.calls.length === 1);
  const texts = {
    "#client-badge": "Checking", "#server-card": "Checking", "#client-card": "Checking",
    "#hero-server-value": "Checking", "#hero-client-value": "Checking", "#primary-action": "Checking",
    "#roster-count": "0", "#version-label": "Launcher", "#server-status": "Checking server",
    "#server-detail": "", "#path-label": "", "#action-note": "", "#login-note": "",
    "#panel-title": "Ready Check", "#account-summary": "Log in when you are ready to enter Quorvin.",
    "#client-summary": "Checking your client install...", "#progress-label": "Preparing...",
    "#install-message": "Install the Quorvin client before entering the shard.",
    "#update-note": "Launcher update information is configured remotely.",
    ".brand-stack .crest": "Q", ".brand-stack .title": "Quorvin", ".brand-stack .subtitle": "Classic PvP Shard",
    ".feature-art .eyebrow": "Quorvin lives again", ".feature-art h1": "Trust No One.",
    ".account-panel h2": "Quorvin PvP Shard Returns", ".news-section h2": "Latest News",
    ".drawer-header h2": "Client Settings", ".drawer-header .badge": "Tools", ".dialog-header h2": "Enter Quorvin",
  };
  for (const [selector, expected] of Object.entries(texts)) {
    assert.equal((await text(page, selector)).trim(), expected, selector);
  }
  const states = await page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    const hidden = (id) => byId(id).classList.contains("hidden");
    return {
      firstKicker: document.querySelector(".panel-kicker").closest(".rail-status") !== null
        && document.querySelector(".panel-kicker").textContent,
      gameShown: !hidden("main-tab") && byId("main-tab-button").classList.contains("active"),
      settingsHidden: hidden("settings-tab") && !byId("settings-tab-button").classList.contains("active"),
      updateHidden: hidden("update-view"),
      progressHidden: hidden("progress-view"),
      dialogOpen: byId("login-dialog").open,
      dot: byId("server-dot").className,
      fields: Array.from(document.querySelectorAll("input:not([type=checkbox])"), (i) => i.value).join(""),
      ticked: document.querySelectorAll("input[type=checkbox]:checked").length,
      listsAtFirst: Array.from(document.querySelectorAll("select")).every((s) => s.selectedIndex === 0),
      progress: byId("progress-fill").style.width,
      news: byId("news-list").children.length,
      roster: byId("active-player-list").children.length,
      selectedRealms: document.querySelectorAll(".realm-card.selected").length,
    };
  });
  assert.deepEqual(states, {
    firstKicker: "War Table", gameShown: true, settingsHidden: true, updateHidden: true, progressHidden: true,
    dialogOpen: false, dot: "dot unknown", fields: "", ticked: 0, listsAtFirst: true, progress: "",
    news: 0, roster: 0, selectedRealms: 0,
  });
});

test("the settings controls offer the documented labels and values", async () => {
  const { page } = await openUnanswered();
  const described = await page.evaluate(() => {
    const out = {};
    for (const control of document.querySelectorAll(".client-config-settings select, .client-config-settings input, .server-settings select")) {
      const label = control.closest("label");
      const labelText = label.classList.contains("check") || label.classList.contains("settings-row")
        ? label.querySelector("span").textContent : label.firstChild.textContent.trim();
      out[control.id] = control.tagName === "SELECT"
        ? [labelText, Array.from(control.options, (o) => `${o.value}=${o.textContent}`).join(" ")]
        : [labelText, control.type, control.min, control.max];
    }
    return out;
  });
  assert.deepEqual(described, {
    "shard-select": ["Launch target", "live=Quorvin Public local=Laptop / LAN custom=Custom host"],
    "name-style": ["Names", "colored=Colored plain=Plain"],
    "sound-effects-volume": ["Sound Effects Volume", "number", "0", "10"],
    "music-volume": ["Music Volume", "number", "0", "10"],
    "ambient-sounds-volume": ["Ambient Sounds Volume", "number", "0", "10"],
    "ambient-music-volume": ["Ambient Music Volume", "number", "0", "10"],
    "spell-effects": ["Spell Effects", "all=All self=Self none=None"],
    "terrain-clip-plane": ["Terrain Clip Plane", "far=Far medium=Medium near=Near"],
    "figure-clip-plane": ["Figure Clip Plane", "far=Far medium=Medium near=Near"],
    "shadows": ["Shadows", "all=All self=Self none=None"],
    "snapback": ["Snapback", "fast=Fast slow=Slow off=Off"],
    "facial-morphs": ["Show Facial Morphs", "all=All self=Self none=None"],
    "show-monsters-npcs": ["Monsters/NPCs", "checkbox", "", ""],
    "show-groupmates": ["Groupmates", "checkbox", "", ""],
    "show-gravestones": ["Gravestones", "checkbox", "", ""],
    "show-guildmates": ["Guildmates", "checkbox", "", ""],
    "show-players": ["Players", "checkbox", "", ""],
    "show-enemy-players": ["Enemy Players", "checkbox", "", ""],
    "show-your-name": ["Your Name", "checkbox", "", ""],
    "tooltip-transparency": ["Tooltip Transparency", "100=100% 75=75% 50=50% 25=25%"],
    "tooltip-delay": ["Tooltip Delay", "none=No Delay short=Short normal=Normal"],
    "quickbars": ["Quickbars", "one=One two=Two (Alt) three=Three (Ctrl)"],
    "spell-icon-width": ["Icon Width", "number", "1", "20"],
    "spell-icon-height": ["Icon Height", "number", "1", "20"],
    "apply-client-config": ["Apply before launch", "checkbox", "", ""],
    "oldest-spell-icons-first": ["Oldest First", "checkbox", "", ""],
  });
  const groups = await page.locator(".option-group-label").allTextContents();
  assert.deepEqual(groups, ["Sound Settings", "Graphic and Camera Settings", "Display Names", "Interface"]);
  const realms = await page.evaluate(() => Array.from(document.querySelectorAll(".realm-card"),
    (c) => [c.dataset.realm, c.className, c.querySelector(".realm-mark").textContent, c.querySelector("strong").textContent]));
  assert.deepEqual(realms, [
    ["albion", "realm-card albion", "A", "Albion"],
    ["hibernia", "realm-card hibernia", "H", "Hibernia"],
    ["midgard", "realm-card midgard", "M", "Midgard"],
  ]);
  const login = await page.evaluate(() => ({
    username: [document.getElementById("username").autocomplete, document.getElementById("username").spellcheck],
    password: [document.getElementById("password").type, document.getElementById("password").autocomplete],
    picker: document.querySelector(".realm-picker").getAttribute("aria-label"),
    hostPlaceholder: document.getElementById("shard-host").placeholder,
  }));
  assert.deepEqual(login, {
    username: ["username", false],
    password: ["password", "current-password"],
    picker: "Select your realm",
    hostPlaceholder: "Configured by quorvin-server.json",
  });
});

test("without the shell's object the page draws its preview data", async () => {
  const { page, errors } = await harness.open();
  const seen = await page.evaluate(() => {
    const t = (id) => document.getElementById(id).textContent;
    return {
      status: t("server-status"), detail: t("server-detail"), dot: document.getElementById("server-dot").className,
      count: t("roster-count"), rows: document.querySelectorAll(".player-row").length,
      realms: Array.from(document.querySelectorAll(".player-row"), (r) => r.className),
      badge: t("client-badge"), card: t("client-card"), summary: t("client-summary"), primary: t("primary-action"),
      note: t("action-note"), cards: Array.from(document.querySelectorAll(".news-card .eyebrow"), (e) => e.textContent),
      cardTags: Array.from(document.querySelectorAll(".news-card"), (e) => e.tagName),
      updateShown: !document.getElementById("update-view").classList.contains("hidden"),
      updateNote: t("update-note"), checkDisabled: document.getElementById("update-check-button").disabled,
      releaseHidden: document.getElementById("update-page-button").hidden,
      version: t("version-label"), folder: document.getElementById("client-folder").value,
      host: [document.getElementById("shard-host").value, document.getElementById("shard-host").disabled],
      ports: [document.getElementById("shard-tcp-port").value, document.getElementById("shard-udp-port").value],
    };
  });
  assert.deepEqual(seen, {
    status: "Online", detail: "3 players - 2h 14m - Game connection 4ms - World service 22ms", dot: "dot online",
    count: "3", rows: 3, realms: ["player-row albion", "player-row hibernia", "player-row midgard"],
    badge: "Missing", card: "Not Ready",
    summary: "Client not installed. Install or select your Quorvin client folder.", primary: "Open Settings",
    note: "Client setup lives in Settings.", cards: ["Open Beta", "Launcher", "Rules"],
    cardTags: ["BUTTON", "BUTTON", "BUTTON"], updateShown: true,
    updateNote: "Launcher update feed is configured but not enabled.", checkDisabled: true, releaseHidden: false,
    version: "Launcher 0.1.4 - Client 1.0.0", folder: "%LOCALAPPDATA%\\Quorvin\\Client",
    host: ["", true], ports: ["10300", "10400"],
  });
  assert.deepEqual(errors, []);
});

test("in preview mode the page answers its own saves and folder picks", async () => {
  const { page } = await harness.open();
  await page.click("#settings-tab-button");
  await page.fill("#client-folder", "");
  await page.click("#browse-button");
  await page.waitForFunction(() => document.getElementById("client-folder").value !== "");
  assert.equal(await page.inputValue("#client-folder"), "%LOCALAPPDATA%\\Quorvin\\Client");

  await page.selectOption("#name-style", "plain");
  await page.fill("#music-volume", "7");
  await page.click("#verify-button");
  await settle(page);
  assert.equal(await page.inputValue("#name-style"), "plain", "the save was merged into the preview settings");
  assert.equal(await page.inputValue("#music-volume"), "7");
});

test("in preview mode links open in a new browsing context without opener or referrer", async () => {
  const { page, context, external } = await harness.open();
  const cases = [
    ["#discord-link", "https://quorvin.example/discord.html"],
    ["#rules-link", "https://quorvin.example/rules.html"],
    [".news-card >> nth=1", "https://quorvin.example/changelog.html"],
  ];
  for (const [selector, url] of cases) {
    const [popup] = await Promise.all([context.waitForEvent("page"), page.click(selector)]);
    await popup.waitForURL(url);
    assert.equal(await popup.evaluate(() => window.opener), null, selector);
    await popup.close();
    const request = external.find((r) => r.url === url);
    assert.ok(request, `${url} was requested`);
    assert.equal(request.referer, null, `${selector} sends no referrer`);
  }
  assert.equal(page.url().startsWith("http://127.0.0.1"), true, "the launcher page itself stays");
});

test("the style sheet's background resolves to the embedded image and nothing asks for the icon", async () => {
  const { page } = await harness.open();
  // The page's own record of the image, written once it has loaded. (Playwright's "networkidle"
  // waits for every request it has seen to be reported finished, which on a loaded machine
  // could fail to come within the time limit although the page had long loaded.)
  await page.waitForFunction(() => performance.getEntriesByType("resource")
    .some((entry) => entry.name.endsWith("/assets/quorvin-battlefield-bg.png") && entry.responseEnd > 0));
  const requested = harness.server.requested;
  assert.ok(requested.includes("/assets/quorvin-battlefield-bg.png"));
  assert.ok(requested.includes("/styles.css") && requested.includes("/main.js"));
  assert.ok(!requested.includes("/assets/quorvin.ico"));
  const loaded = await page.evaluate(() => {
    const url = getComputedStyle(document.querySelector(".app-shell")).backgroundImage;
    return url.includes("/assets/quorvin-battlefield-bg.png");
  });
  assert.ok(loaded);
});

// --- the two images, read byte by byte ---

function pngChunks(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], "PNG signature");
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    chunks.push({ type: bytes.toString("latin1", at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

function pngHeader(bytes) {
  const [ihdr] = pngChunks(bytes);
  assert.equal(ihdr.type, "IHDR");
  return {
    width: ihdr.data.readUInt32BE(0), height: ihdr.data.readUInt32BE(4), depth: ihdr.data[8],
    colourType: ihdr.data[9], interlace: ihdr.data[12],
  };
}

test("the background art is a 1536x1024 8-bit RGB PNG, not interlaced, with no text or colour profile", async () => {
  const bytes = await readFile(path.join(frontendDir, "assets/quorvin-battlefield-bg.png"));
  assert.deepEqual(pngHeader(bytes), { width: 1536, height: 1024, depth: 8, colourType: 2, interlace: 0 });
  const types = new Set(pngChunks(bytes).map((c) => c.type));
  for (const forbidden of ["tEXt", "zTXt", "iTXt", "iCCP", "sRGB", "gAMA", "cHRM", "tRNS"]) {
    assert.ok(!types.has(forbidden), `no ${forbidden} chunk`);
  }
});

test("the icon holds four 32-bit RGBA PNG images of 16, 32, 48 and 256 pixels", async () => {
  const bytes = await readFile(path.join(frontendDir, "assets/quorvin.ico"));
  assert.equal(bytes.readUInt16LE(0), 0);
  assert.equal(bytes.readUInt16LE(2), 1, "an icon, not a cursor");
  const count = bytes.readUInt16LE(4);
  assert.equal(count, 4);
  const sizes = [];
  for (let i = 0; i < count; i += 1) {
    const entry = 6 + i * 16;
    const declared = bytes[entry] || 256;
    assert.equal(bytes.readUInt16LE(entry + 6), 32, "32 bits per pixel");
    const length = bytes.readUInt32LE(entry + 8);
    const offset = bytes.readUInt32LE(entry + 12);
    const header = pngHeader(bytes.subarray(offset, offset + length));
    assert.deepEqual(header, { width: declared, height: declared, depth: 8, colourType: 6, interlace: 0 });
    sizes.push(declared);
  }
  assert.deepEqual(sizes.sort((a, b) => a - b), [16, 32, 48, 256]);
});

test("the page script sends bootstrap_state with no arguments first", async () => {
  const { page } = await harness.open({ script: { bootstrap_state: { error: "x" } } });
  const [first] = await bridgeCalls(page);
  assert.deepEqual(first, { command: "bootstrap_state", args: {} });
});
