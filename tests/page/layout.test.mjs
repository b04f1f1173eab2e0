// Layout at the window's normal and smallest sizes and below the breakpoint, with screenshots
// in test-results/ to look at.

import { test } from "node:test";
import assert from "node:assert/strict";
import { usePageHarness, dejavuOnlyFonts, screenshotPath, settle } from "./harness.mjs";
import { nativeState, stateWith, player } from "./fixtures.mjs";

const harness = usePageHarness();
// A bare Debian 12 has DejaVu alone: wider faces, and "Ready Check" takes two lines.
const dejavuHarness = usePageHarness({ fontconfigFile: dejavuOnlyFonts });
const fontSetups = [
  { name: "installed fonts", harness, serif: "Noto Serif", sans: "Liberation Sans" },
  { name: "DejaVu alone", harness: dejavuHarness, serif: "DejaVu Serif", sans: "DejaVu Sans" },
];

function boxes(page, selectors) {
  return page.evaluate((list) => Object.fromEntries(list.map((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return [s, { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height), right: Math.round(r.right), bottom: Math.round(r.bottom) }];
  })), selectors);
}

function overlaps(a, b) {
  return a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;
}

// The faces Chromium really drew an element's text with, as the browser's inspector reports them.
async function facesOf(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument");
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
  await cdp.detach();
  return fonts.map((f) => f.familyName);
}

const frameParts = [".app-shell", ".side-rail", ".main-area", ".topbar", ".content-grid", ".dock", "body"];

for (const fonts of fontSetups) {
  for (const viewport of [{ width: 1280, height: 760 }, { width: 980, height: 680 }]) {
    test(`frame at ${viewport.width}x${viewport.height} with ${fonts.name}: rail, main area and dock fit one viewport`, async () => {
      const { page } = await fonts.harness.open({ viewport });
      const b = await boxes(page, frameParts);
      const bodyWidth = Math.max(viewport.width, 1120);
      assert.equal(b.body.w, bodyWidth, "the body keeps its minimum width of 1120");
      assert.deepEqual([b[".app-shell"].w, b[".app-shell"].h], [bodyWidth, viewport.height]);
      assert.deepEqual([b[".side-rail"].x, b[".side-rail"].w], [0, 300]);
      assert.deepEqual([b[".main-area"].x, b[".main-area"].w], [300, bodyWidth - 300]);
      assert.equal(b[".topbar"].h, 76);
      assert.deepEqual([b[".dock"].y, b[".dock"].h, b[".dock"].w], [viewport.height - 42, 42, bodyWidth]);
      assert.equal(b[".content-grid"].bottom, viewport.height - 42);
      for (const [one, other] of [[".side-rail", ".main-area"], [".side-rail", ".dock"], [".main-area", ".dock"]]) {
        assert.ok(!overlaps(b[one], b[other]), `${one} and ${other} do not overlap`);
      }
      const scroll = await page.evaluate(() => ({
        pageScrolls: [document.documentElement, document.body].some((e) => getComputedStyle(e).overflow !== "hidden"),
        scrollbarWidth: innerWidth - document.documentElement.clientWidth,
        contentHorizontal: getComputedStyle(document.querySelector(".content-grid")).overflowX,
      }));
      assert.deepEqual(scroll, { pageScrolls: false, scrollbarWidth: 0, contentHorizontal: "hidden" });
      await page.screenshot({ path: screenshotPath(`preview-${viewport.width}x${viewport.height}-${fonts.sans.split(" ")[0]}`) });

      await page.click("#settings-tab-button");
      await page.screenshot({ path: screenshotPath(`settings-${viewport.width}x${viewport.height}-${fonts.sans.split(" ")[0]}`) });
      const s = await boxes(page, ["#settings-tab", "#install-view", ".server-settings", "#update-view", ".client-config-settings", ".drawer-header .badge", ".drawer-header h2"]);
      assert.equal(s["#install-view"].y, s[".server-settings"].y, "install view and server block side by side");
      assert.ok(s["#install-view"].right < s[".server-settings"].x);
      assert.ok(Math.abs(s["#install-view"].w - s[".server-settings"].w) <= 1, "six columns each");
      assert.ok(s["#update-view"].y >= s["#install-view"].bottom);
      assert.equal(s["#update-view"].w, s[".client-config-settings"].w, "full width blocks");
      assert.ok(!overlaps(s[".drawer-header .badge"], s[".drawer-header h2"]));
      assert.equal(s[".drawer-header .badge"].right, s["#settings-tab"].right - 1 - 20, "badge 20 from the right edge");
    });
  }
}

// The rail at the window's normal and smallest sizes, in preview mode (a one-line title) and in
// play mode with a long roster (the two-line "Enter Quorvin"): a whole roster row stays in view
// above the fold, the rail's blocks never overlap, and the primary button is in view at the
// normal size and one scroll of the rail away at the smallest.
const longRoster = Array.from({ length: 10 }, (_, i) => player(`Player${i}`, ["Albion", "Midgard", "Hibernia"][i % 3]));
const railModes = [
  { mode: "preview", title: "Ready Check", options: {} },
  {
    mode: "play",
    title: "Enter Quorvin",
    options: { script: { bootstrap_state: { value: stateWith({ server_status: { players: 10, active_players: longRoster } }) } } },
  },
];
for (const fonts of fontSetups) {
  for (const viewport of [{ width: 1280, height: 760 }, { width: 980, height: 680 }]) {
    test(`rail at ${viewport.width}x${viewport.height} with ${fonts.name}: a whole roster row, title beside the badge, the button within reach`, async () => {
      for (const { mode, title, options } of railModes) {
        const { page } = await fonts.harness.open({ viewport, ...options });
        const where = `${mode}, ${fonts.name}, ${viewport.width}x${viewport.height}`;
        assert.equal(await page.textContent("#panel-title"), title);
        const rail = await page.evaluate(() => {
          const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; };
          const list = document.getElementById("active-player-list");
          const rows = Array.from(list.querySelectorAll(".player-row"), box);
          return { list: box(list), rows, count: rows.length };
        });
        const fold = viewport.height - 42;
        const whole = rail.rows.filter((r) => r.top >= rail.list.top && r.bottom <= rail.list.bottom && r.bottom <= fold);
        assert.ok(rail.count > 1, `${where}: the roster has more than one row`);
        assert.ok(whole.length >= 1, `${where}: at least one whole roster row is visible (list ${JSON.stringify(rail.list)}, first row ${JSON.stringify(rail.rows[0])})`);

        const b = await boxes(page, ["#panel-title", "#client-badge", ".rail-status", ".rail-status .body-copy", "#primary-action", "#action-note"]);
        assert.ok(!overlaps(b["#panel-title"], b["#client-badge"]), `${where}: title and badge stand side by side`);
        assert.ok(b[".rail-status .body-copy"].bottom <= b[".rail-status"].bottom, `${where}: the summary stays inside its block`);
        assert.ok(b[".rail-status"].bottom <= b["#primary-action"].y, `${where}: the button stands below the block`);
        if (viewport.height >= 760) {
          assert.ok(b["#action-note"].bottom <= fold, `${where}: the primary button and its note stay in view`);
        } else {
          const reached = await page.evaluate(() => {
            const sideRail = document.querySelector(".side-rail");
            sideRail.scrollTop = sideRail.scrollHeight;
            return document.getElementById("primary-action").getBoundingClientRect().bottom;
          });
          assert.ok(reached <= fold, `${where}: scrolling the rail brings the button into view`);
        }
        await page.screenshot({ path: screenshotPath(`rail-${mode}-${viewport.width}x${viewport.height}-${fonts.sans.split(" ")[0]}`) });
      }
    });
  }
}

test("the styles' families are drawn with the installed stand-ins, and DejaVu alone serves them all", async () => {
  for (const fonts of fontSetups) {
    const { page } = await fonts.harness.open();
    assert.deepEqual(await facesOf(page, "#panel-title"), [fonts.serif], `${fonts.name}: Georgia`);
    assert.deepEqual(await facesOf(page, ".subtitle"), [fonts.sans], `${fonts.name}: Segoe UI`);
    assert.deepEqual(await facesOf(page, "#roster-count"), [fonts.sans], `${fonts.name}: Segoe UI bold`);
  }
});

// The lines Georgia gives these headings (measured with Gelasio, which has Georgia's metrics):
// "Ready Check" fits beside its badge, "Enter Quorvin" does not.
test("with the installed fonts the headings keep the lines they were laid out for at 1280x760", async () => {
  const { page } = await harness.open();
  const lines = await page.evaluate(() => Object.fromEntries(["#panel-title", "h1", ".title"].map((s) => {
    const e = document.querySelector(s);
    return [s, Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight))];
  })));
  assert.deepEqual(lines, { "#panel-title": 1, h1: 1, ".title": 1 });
  const play = await harness.open({ script: { bootstrap_state: { value: nativeState() } } });
  const title = await play.page.evaluate(() => {
    const e = document.getElementById("panel-title");
    return Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight));
  });
  assert.equal(title, 2, "Enter Quorvin stands on two lines beside its badge");
});

test("client options: three settings rows in a line, two tick boxes in a line, and six columns below 900 px", async () => {
  for (const [width, perLine] of [[1280, 3], [860, 2]]) {
    const { page } = await harness.open({ viewport: { width, height: 760 } });
    await page.click("#settings-tab-button");
    const layout = await page.evaluate(() => {
      const rows = Array.from(document.querySelectorAll(".client-config-settings > .settings-row"), (r) => Math.round(r.getBoundingClientRect().y));
      const names = Array.from(document.querySelectorAll(".name-grid .check"), (r) => Math.round(r.getBoundingClientRect().y));
      const group = document.querySelector(".option-group-label").getBoundingClientRect().width;
      const block = document.querySelector(".client-config-settings").getBoundingClientRect().width;
      const drawer = document.getElementById("settings-tab");
      const install = document.getElementById("install-view").getBoundingClientRect();
      const server = document.querySelector(".server-settings").getBoundingClientRect();
      return {
        secondRowSameLine: rows[1] === rows[2],
        firstLine: rows.filter((y) => y === rows[1]).length,
        namesPerLine: names.filter((y) => y === names[0]).length,
        groupShare: Math.round((group / block) * 12) / 12,
        columns: getComputedStyle(drawer).gridTemplateColumns.split(" ").length,
        stacked: install.bottom <= server.y,
      };
    });
    assert.equal(layout.firstLine, perLine, `${width}: settings rows per line`);
    assert.equal(layout.namesPerLine, 2);
    assert.equal(layout.columns, width > 900 ? 12 : 6);
    assert.equal(layout.stacked, width <= 900, `${width}: install view and server block stacked below the breakpoint`);
    assert.ok(width > 900 ? layout.groupShare > 0.9 : layout.groupShare < 0.6, `${width}: group label width`);
    await page.screenshot({ path: screenshotPath(`settings-${width}-options`), fullPage: false });
    if (width <= 900) {
      await page.click("#main-tab-button");
      await page.click("#settings-tab-button");
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("settings-tab")).gridTemplateColumns.split(" ").length), 6);
    }
  }
});

test("roster: long names end in an ellipsis, a long roster scrolls inside the rail, realm colours", async () => {
  const longName = "Sir Reginald Fitzwilliam the Unbreakable of Caer Ulfwych";
  const list = [player(longName, "Albion"), player("Eoin", "Hibernia"), player("Ulf", "Midgard"), player("Nemo", "Neutral"),
    ...Array.from({ length: 4 }, (_, i) => player(`Extra${i}`))];
  const { page } = await harness.open({
    viewport: { width: 1280, height: 1000 },
    script: { bootstrap_state: { value: stateWith({ server_status: { players: 8, active_players: list } }) } },
  });
  const seen = await page.evaluate(() => {
    const rows = Array.from(document.querySelectorAll(".player-row"));
    const name = rows[0].querySelector("strong");
    const listEl = document.getElementById("active-player-list");
    return {
      ellipsis: getComputedStyle(name).textOverflow === "ellipsis" && name.scrollWidth > name.clientWidth,
      listHeight: listEl.getBoundingClientRect().height,
      scrolls: listEl.scrollHeight > listEl.clientHeight,
      borders: rows.slice(0, 4).map((r) => getComputedStyle(r).borderLeftColor),
    };
  });
  assert.equal(seen.ellipsis, true);
  assert.ok(seen.listHeight <= 240, `list height ${seen.listHeight}`);
  assert.equal(seen.scrolls, true);
  assert.deepEqual(seen.borders, ["rgb(214, 196, 119)", "rgb(128, 189, 134)", "rgb(134, 168, 217)", "rgba(217, 189, 130, 0.58)"]);
});

test("views: play mode with the login dialog, busy install, configuration error", async () => {
  const { page } = await harness.open({
    script: {
      bootstrap_state: { value: stateWith({ settings: { selected_realm: "midgard" }, updater: { enabled: true, feedUrl: "https://u.test/feed.json", downloadUrl: "https://u.test/setup.exe", notes: "Signed builds." } }) },
      install_client: { hold: true },
    },
  });
  await page.screenshot({ path: screenshotPath("play-1280x760") });
  await page.click("#primary-action");
  const dialog = await boxes(page, ["#login-dialog", ".realm-card.midgard", ".realm-card.albion"]);
  assert.equal(dialog["#login-dialog"].w, 520);
  assert.ok(dialog[".realm-card.albion"].h >= 106);
  const glow = await page.evaluate(() => getComputedStyle(document.querySelector(".realm-card.midgard")).boxShadow);
  assert.match(glow, /28px/, "the chosen realm glows");
  await page.screenshot({ path: screenshotPath("login-dialog") });
  await page.click("#close-login");

  await page.click("#settings-tab-button");
  await page.click("#repair-button");
  await page.evaluate(() => window.__bridge.emit("install-progress", { message: "Extracting client files...", percent: 64 }));
  await settle(page);
  const bar = await boxes(page, [".progress-track", "#progress-fill"]);
  assert.ok(Math.abs(bar["#progress-fill"].w - (bar[".progress-track"].w - 2) * 0.64) <= 1, "the bar is 64 % of its track");
  await page.screenshot({ path: screenshotPath("installing") });

  const failed = await harness.open({ script: { bootstrap_state: { error: "Could not read JSON config launcher-config.json: trailing comma at line 4 column 1" } } });
  await failed.page.screenshot({ path: screenshotPath("config-error") });
  const note = await boxes(failed.page, ["#action-note", "#primary-action"]);
  assert.ok(note["#action-note"].y >= note["#primary-action"].bottom);
});

test("a small dialog width follows the viewport", async () => {
  const { page } = await harness.open({ viewport: { width: 560, height: 700 }, script: { bootstrap_state: { value: nativeState() } } });
  await page.click("#primary-action");
  const { w } = (await boxes(page, ["#login-dialog"]))["#login-dialog"];
  assert.equal(w, 560 - 64);
});
