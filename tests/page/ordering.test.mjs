// The page never goes back in time: state replies are drawn in the order of their requests,
// saves reach the native side one at a time in the order of the player's actions, and neither a
// late reply nor a render takes back what the player set or is typing.

import { test } from "node:test";
import assert from "node:assert/strict";
import {
  usePageHarness, bridgeCalls, countCalls, nextCall, release, heldCount, waitForHeld, settle, text,
} from "./harness.mjs";
import { nativeState, stateWith } from "./fixtures.mjs";

const harness = usePageHarness();

const readyState = stateWith({ server_status: { players: 22 } });
const missingState = stateWith({ client: { ok: false, message: "Client folder not found." }, server_status: { players: 11 } });
const configError = "Could not read JSON config quorvin-server.json: trailing comma at line 3 column 1";

function clickVerify(page) {
  return page.evaluate(() => document.getElementById("verify-button").click());
}

async function drawn(page) {
  return page.evaluate(() => ({
    card: document.getElementById("client-card").textContent,
    players: document.getElementById("roster-count").textContent,
    title: document.getElementById("panel-title").textContent,
  }));
}

const ready = { card: "Ready", players: "22", title: "Enter Quorvin" };
const notReady = { card: "Not Ready", players: "11", title: "Ready Check" };
const failed = { card: "Error", players: "0", title: "Config Error" };

// Two refreshes pending at once, settled in either order: what the later request brought stays.
const orderCases = [
  { name: "an older reply arriving last is dropped", older: { value: missingState }, newer: { value: readyState }, newerFirst: true, shown: ready },
  { name: "an older rejection arriving last is dropped", older: { error: configError }, newer: { value: readyState }, newerFirst: true, shown: ready },
  { name: "a newer state wins over an older ready one", older: { value: readyState }, newer: { value: missingState }, newerFirst: true, shown: notReady },
  { name: "replies in order are both drawn", older: { value: missingState }, newer: { value: readyState }, newerFirst: false, shown: ready },
  { name: "a newer rejection after an older reply is drawn", older: { value: readyState }, newer: { error: configError }, newerFirst: false, shown: failed },
];

test("a state reply is drawn only when no reply to a later request is on screen", async () => {
  for (const c of orderCases) {
    const { page } = await harness.open({ script: { bootstrap_state: [{ value: nativeState() }, { hold: true }] } });
    await clickVerify(page);
    await clickVerify(page);
    await waitForHeld(page, "bootstrap_state", 2);
    // Held calls are numbered from the oldest; -1 is the newer of the two.
    const settling = c.newerFirst ? [[c.newer, -1], [c.older, 0]] : [[c.older, 0], [c.newer, 0]];
    for (const [outcome, nth] of settling) {
      await release(page, "bootstrap_state", outcome, nth);
      await settle(page);
    }
    assert.deepEqual(await drawn(page), c.shown, c.name);
    if (c.shown === failed) assert.equal(await text(page, "#action-note"), configError, c.name);
    else assert.notEqual(await text(page, "#action-note"), configError, c.name);
    await page.context().close();
  }
});

test("saves reach the bridge one at a time, in the order of the changes, each with the values of its moment", async () => {
  const { page } = await harness.open({
    script: { bootstrap_state: { value: nativeState() }, save_settings: { hold: true } },
  });
  await page.click("#settings-tab-button");
  // Three changes in one burst: a box, a select and a committed number.
  await page.click("#show-players");
  await page.selectOption("#name-style", "plain");
  await page.fill("#music-volume", "9");
  await page.locator("#music-volume").dispatchEvent("change");
  await settle(page);
  assert.equal(await countCalls(page, "save_settings"), 1, "the second save waits for the first");

  const pick = (call) => {
    const s = call.args.settings;
    return { show_players: s.show_players, name_style: s.name_style, music_volume: s.music_volume };
  };
  // The first save is refused: the ones after it still go, one at a time.
  await release(page, "save_settings", { error: "Access is denied. (os error 5)" });
  await nextCall(page, "save_settings", 1);
  await settle(page);
  assert.equal(await heldCount(page, "save_settings"), 1);
  await release(page, "save_settings", { value: null });
  await nextCall(page, "save_settings", 2);
  await settle(page);
  assert.equal(await heldCount(page, "save_settings"), 1);
  await release(page, "save_settings", { value: null });
  await settle(page);

  assert.deepEqual((await bridgeCalls(page, "save_settings")).map(pick), [
    { show_players: false, name_style: "colored", music_volume: 6 },
    { show_players: false, name_style: "plain", music_volume: 6 },
    { show_players: false, name_style: "plain", music_volume: 9 },
  ]);
});

test("a reply requested before a save was applied does not take back what the player set", async () => {
  const { page } = await harness.open({
    script: { bootstrap_state: [{ value: nativeState() }, { hold: true }], save_settings: { hold: true } },
  });
  await page.click("#settings-tab-button");
  const shown = () => page.evaluate(() => ({
    gravestones: document.getElementById("show-gravestones").checked,
    realm: Array.from(document.querySelectorAll(".realm-card.selected"), (c) => c.dataset.realm).join(),
    account: document.getElementById("account-summary").textContent,
  }));
  const set = { gravestones: true, realm: "hibernia", account: "Ready for Hibernia." };

  // R1 is asked for before the box is ticked; the save of the tick stays pending.
  await clickVerify(page);
  await waitForHeld(page, "bootstrap_state", 1);
  await page.click("#show-gravestones");
  await nextCall(page, "save_settings", 0);
  // The tick is applied; the refresh after it (R2) is held too.
  await release(page, "save_settings", { value: null });
  await waitForHeld(page, "bootstrap_state", 2);
  // The realm is chosen; its save (S2) is pending when R1 and then R2 arrive with older settings.
  await page.evaluate(() => document.querySelector(".realm-card.hibernia").click());
  await nextCall(page, "save_settings", 1);
  await release(page, "bootstrap_state", { value: nativeState() });
  await settle(page);
  assert.deepEqual(await shown(page), set, "R1, asked for before the tick was applied");
  await release(page, "bootstrap_state", { value: stateWith({ settings: { show_gravestones: true } }) });
  await settle(page);
  assert.deepEqual(await shown(page), set, "R2, asked for before the realm was applied");

  // A further change carries both; once every save is applied, the stored settings are drawn.
  await page.selectOption("#quickbars", "three");
  await release(page, "save_settings", { value: null });
  const third = await nextCall(page, "save_settings", 2);
  assert.deepEqual(
    [third.args.settings.show_gravestones, third.args.settings.selected_realm, third.args.settings.quickbars],
    [true, "hibernia", "three"]);
  await release(page, "bootstrap_state", { value: nativeState() });
  await settle(page);
  assert.deepEqual(await shown(page), set, "the refresh after S2, asked for before S3 was applied");
  await release(page, "save_settings", { value: null });
  await waitForHeld(page, "bootstrap_state", 1);
  await release(page, "bootstrap_state", {
    value: stateWith({ settings: { show_gravestones: true, selected_realm: "hibernia", quickbars: "three", music_volume: 10 } }),
  });
  await settle(page);
  assert.deepEqual(await shown(page), set);
  assert.equal(await page.inputValue("#quickbars"), "three");
  assert.equal(await page.inputValue("#music-volume"), "10", "a reply asked for after every save fills the panel");
});

test("a number field keeps what the player types while it has the focus", async () => {
  const fields = [
    ["#sound-effects-volume", { key: "sound_effects_volume", value: "5" }],
    ["#music-volume", { key: "music_volume", value: "6" }],
    ["#ambient-sounds-volume", { key: "ambient_sounds_volume", value: "7" }],
    ["#ambient-music-volume", { key: "ambient_music_volume", value: "8" }],
    ["#spell-icon-width", { key: "spell_icon_width", value: "12" }],
    ["#spell-icon-height", { key: "spell_icon_height", value: "6" }],
  ];
  const { page } = await harness.open({ script: { bootstrap_state: { value: nativeState() } } });
  await page.click("#settings-tab-button");
  for (const [selector, stored] of fields) {
    assert.equal(await page.inputValue(selector), stored.value);
    await page.focus(selector);
    await page.keyboard.press("Control+A");
    await page.keyboard.type("3");
    const saves = await countCalls(page, "save_settings");
    const refreshes = await countCalls(page, "bootstrap_state");
    await clickVerify(page);
    await nextCall(page, "bootstrap_state", refreshes);
    await settle(page);
    assert.equal(await page.inputValue(selector), "3", `${selector} kept while focused`);
    assert.equal(await countCalls(page, "save_settings"), saves, "typing alone saves nothing");

    // Leaving the field commits the number; the refresh after the save draws the stored value.
    await page.evaluate((s) => document.querySelector(s).blur(), selector);
    const save = await nextCall(page, "save_settings", saves);
    assert.equal(save.args.settings[stored.key], 3, selector);
    await nextCall(page, "bootstrap_state", refreshes + 1);
    await settle(page);
    assert.equal(await page.inputValue(selector), stored.value, `${selector} redrawn without the focus`);
  }
});
