// Quorvin Launcher page: draws the launcher state that the native side reports and sends the
// player's actions back to it. Without the shell's global object it runs on built-in preview data.

const SITE = "https://quorvin.example";
const DEFAULT_CLIENT_FOLDER = "%LOCALAPPDATA%\\Quorvin\\Client";
const REFRESH_PERIOD_MS = 10000;
// Clicks on the login button closer together than this are one intent (a double or triple click).
const LAUNCH_HOLD_MS = 1000;
const MAX_NEWS_CARDS = 6;
const MAX_ROSTER_ROWS = 8;

// Saving while the page shows no settings of the native side would overwrite the player's real
// settings with the empty fields at load or with the preview values of the fallback state.
const SETTINGS_NOT_SAVED = "Settings were not saved: the launcher config is not loaded.";

const previewState = {
  server: {
    name: "Quorvin",
    description: "Classic frontier PvP on client 1.65, three realms and one shard.",
    host: "",
    tcp_port: 10300,
    udp_port: 10400,
    client_version: "1.65",
  },
  manifest: {
    recommended_install_path: DEFAULT_CLIENT_FOLDER,
    launcher_package_version: "0.1.4",
    client_package_version: "1.0.0",
    client_download_page: `${SITE}/download.html`,
    discord_url: `${SITE}/discord.html`,
    rules_url: `${SITE}/rules.html`,
  },
  settings: {
    client_folder: DEFAULT_CLIENT_FOLDER,
    selected_shard: "live",
    shard_host: "",
    shard_tcp_port: 10300,
    shard_udp_port: 10400,
    apply_client_config: true,
    name_style: "colored",
    sound_effects_volume: 2,
    music_volume: 2,
    ambient_sounds_volume: 2,
    ambient_music_volume: 2,
    spell_effects: "all",
    terrain_clip_plane: "far",
    figure_clip_plane: "far",
    shadows: "all",
    snapback: "fast",
    facial_morphs: "all",
    show_monsters_npcs: true,
    show_gravestones: true,
    show_players: true,
    show_groupmates: true,
    show_guildmates: true,
    show_enemy_players: true,
    show_your_name: false,
    tooltip_transparency: "25",
    tooltip_delay: "none",
    quickbars: "one",
    spell_icon_width: 10,
    spell_icon_height: 4,
    oldest_spell_icons_first: true,
    selected_realm: "",
    username: "",
    password: "",
    remember_username: false,
    remember_password: false,
  },
  client: {
    ok: false,
    message: "Client not installed. Install or select your Quorvin client folder.",
    connect_exe: null,
    game_dll: null,
  },
  server_status: {
    online: true,
    players: 3,
    server_name: "Quorvin",
    game_type: "PvP",
    uptime: "2h 14m",
    active_players: [
      { name: "Caedmon", shard: "Quorvin", level: 50, race: "Highlander", class: "Armsman", realm: "Albion", zone: "Emain Macha", region: "" },
      { name: "Fiachra", shard: "Quorvin", level: 47, race: "Lurikeen", class: "Nightshade", realm: "Hibernia", zone: "Cruachan Gorge", region: "" },
      { name: "Ragnvald", shard: "Quorvin", level: 50, race: "Norseman", class: "Warrior", realm: "Midgard", zone: "Odin's Gate", region: "" },
    ],
    tcp_reachable: true,
    tcp_latency_ms: 4,
    http_reachable: true,
    http_latency_ms: 22,
    checked_at: "preview",
  },
  package_available: true,
  news: [
    {
      category: "Open Beta",
      title: "Quorvin PvP Shard Returns",
      body: "Prepare your client, rally your guild, and enter a world where every alliance is temporary.",
      image: "",
      url: `${SITE}/news.html`,
    },
    {
      category: "Launcher",
      title: "Launcher News And Settings Are Live",
      body: "Client setup, server targets, update checks, and launcher news now come from the hosted Quorvin site.",
      image: "",
      url: `${SITE}/changelog.html`,
    },
    {
      category: "Rules",
      title: "Read The Quorvin Rules Before You Play",
      body: "Quorvin is open PvP, guild-driven, and cross-realm. Review the shard rules before entering.",
      image: "",
      url: `${SITE}/rules.html`,
    },
  ],
  theme: {
    background_image: "",
    feature_image: "",
    news_image: "",
    logo: "",
    colors: {},
  },
  updater: {
    enabled: false,
    feed_url: "",
    download_url: `${SITE}/downloads/QuorvinLauncherSetup.exe`,
    notes: "",
  },
  config_source: "preview",
};

// Links used when the configuration names none.
const builtInLinks = {
  clientDownloadPage: previewState.manifest.client_download_page,
  discord: previewState.manifest.discord_url,
  rules: previewState.manifest.rules_url,
  launcherDownload: previewState.updater.download_url,
};

function fallbackState(message) {
  const fallback = structuredClone(previewState);
  fallback.server_status = {
    online: false,
    players: 0,
    uptime: null,
    active_players: [],
    tcp_reachable: false,
    tcp_latency_ms: null,
    http_reachable: false,
    http_latency_ms: null,
  };
  fallback.client = { ok: false, message };
  return fallback;
}

// ---------------------------------------------------------------------------------------------
// Bridge to the native side, taken once when the script starts.

const shellApi = window.__QUORVIN__;
const shellCore = shellApi?.core;
const shellEvent = shellApi?.event;
const shellOpener = shellApi?.opener;
const nativeInvoke = typeof shellCore?.invoke === "function" ? shellCore.invoke : null;
const nativeListen = typeof shellEvent?.listen === "function" ? shellEvent.listen : null;
const nativeOpenUrl = typeof shellOpener?.openUrl === "function" ? shellOpener.openUrl : null;

async function previewInvoke(command, args) {
  switch (command) {
    case "bootstrap_state":
      return structuredClone(previewState);
    case "save_settings":
      Object.assign(previewState.settings, args?.settings ?? {});
      return undefined;
    case "choose_client_folder":
      return DEFAULT_CLIENT_FOLDER;
    default:
      return undefined;
  }
}

function invoke(command, args = {}) {
  if (nativeInvoke) return nativeInvoke.call(shellCore, command, args);
  return previewInvoke(command, args);
}

function listen(eventName, handler) {
  if (!nativeListen) return;
  Promise.resolve(nativeListen.call(shellEvent, eventName, handler)).catch(() => {});
}

// Schemes the shell's URL opener accepts; no other address leaves the page, so a configured
// link can never run script inside the launcher.
const EXTERNAL_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

function isExternalUrl(url) {
  try {
    return EXTERNAL_SCHEMES.has(new URL(url, document.baseURI).protocol);
  } catch {
    return false;
  }
}

// Opens the address in a new browsing context that gets neither this page as its opener nor
// its address as the referrer. Returns false when no new context could be opened.
function openInNewContext(url) {
  const popup = window.open("", "_blank");
  if (!popup) return false;
  try {
    popup.opener = null;
    const link = popup.document.createElement("a");
    link.href = url;
    link.rel = "noreferrer noopener";
    popup.document.body.append(link);
    link.click();
  } catch {
    popup.location.replace(url);
  }
  return true;
}

async function openExternal(url) {
  if (!url) return;
  if (nativeOpenUrl) {
    try {
      await nativeOpenUrl.call(shellOpener, url);
      return;
    } catch {
      // The opener refused or failed: fall back to a browser window.
    }
  }
  if (!isExternalUrl(url)) return;
  if (!openInNewContext(url)) window.location.assign(url);
}

// ---------------------------------------------------------------------------------------------
// Page variables and elements.

let state = null;
let busy = false;
let busyTitle = "Installing Client";
let activeTab = "main";
let latestLauncherUpdateUrl = "";
// True while the page draws the fallback state of a failed refresh.
let drawingFallback = false;
// True from a click on the login button until its launch has its reply.
let launching = false;

// State requests are numbered; a reply is drawn only while no reply to a later request is on
// screen, so a slow reply never takes the page back in time.
let refreshesRequested = 0;
let refreshDrawn = 0;

// Saves go to the native side one at a time, in the order of the player's actions: each waits
// for the one before it to be answered. `savesQueued` counts the saves asked for, `savesAnswered`
// those answered (applied or refused); the two are equal when no save is pending.
let saveQueue = Promise.resolve();
let savesQueued = 0;
let savesAnswered = 0;

const byId = (id) => document.getElementById(id);
const el = {
  mainTabButton: byId("main-tab-button"),
  settingsTabButton: byId("settings-tab-button"),
  discordLink: byId("discord-link"),
  rulesLink: byId("rules-link"),
  panelTitle: byId("panel-title"),
  clientBadge: byId("client-badge"),
  serverCard: byId("server-card"),
  clientCard: byId("client-card"),
  rosterCount: byId("roster-count"),
  activePlayerList: byId("active-player-list"),
  accountSummary: byId("account-summary"),
  primaryAction: byId("primary-action"),
  actionNote: byId("action-note"),
  mainTab: byId("main-tab"),
  clientSummary: byId("client-summary"),
  newsList: byId("news-list"),
  settingsTab: byId("settings-tab"),
  installView: byId("install-view"),
  installMessage: byId("install-message"),
  clientFolder: byId("client-folder"),
  browseButton: byId("browse-button"),
  verifyButton: byId("verify-button"),
  repairButton: byId("repair-button"),
  downloadPageButton: byId("download-page-button"),
  shardSelect: byId("shard-select"),
  shardHost: byId("shard-host"),
  shardTcpPort: byId("shard-tcp-port"),
  shardUdpPort: byId("shard-udp-port"),
  updateView: byId("update-view"),
  updateNote: byId("update-note"),
  updateCheckButton: byId("update-check-button"),
  updatePageButton: byId("update-page-button"),
  progressView: byId("progress-view"),
  progressLabel: byId("progress-label"),
  progressFill: byId("progress-fill"),
  nameStyle: byId("name-style"),
  soundEffectsVolume: byId("sound-effects-volume"),
  musicVolume: byId("music-volume"),
  ambientSoundsVolume: byId("ambient-sounds-volume"),
  ambientMusicVolume: byId("ambient-music-volume"),
  spellEffects: byId("spell-effects"),
  terrainClipPlane: byId("terrain-clip-plane"),
  figureClipPlane: byId("figure-clip-plane"),
  shadows: byId("shadows"),
  snapback: byId("snapback"),
  facialMorphs: byId("facial-morphs"),
  showMonstersNpcs: byId("show-monsters-npcs"),
  showGroupmates: byId("show-groupmates"),
  showGravestones: byId("show-gravestones"),
  showGuildmates: byId("show-guildmates"),
  showPlayers: byId("show-players"),
  showEnemyPlayers: byId("show-enemy-players"),
  showYourName: byId("show-your-name"),
  tooltipTransparency: byId("tooltip-transparency"),
  tooltipDelay: byId("tooltip-delay"),
  quickbars: byId("quickbars"),
  spellIconWidth: byId("spell-icon-width"),
  spellIconHeight: byId("spell-icon-height"),
  applyClientConfig: byId("apply-client-config"),
  oldestSpellIconsFirst: byId("oldest-spell-icons-first"),
  versionLabel: byId("version-label"),
  serverDot: byId("server-dot"),
  serverStatus: byId("server-status"),
  serverDetail: byId("server-detail"),
  pathLabel: byId("path-label"),
  loginDialog: byId("login-dialog"),
  closeLogin: byId("close-login"),
  loginView: byId("login-view"),
  username: byId("username"),
  password: byId("password"),
  rememberUsername: byId("remember-username"),
  rememberPassword: byId("remember-password"),
  loginNote: byId("login-note"),
  loginSubmit: byId("login-submit"),
  heroServerValue: byId("hero-server-value"),
  heroClientValue: byId("hero-client-value"),
};
const panelKicker = document.querySelector(".panel-kicker");
const realmCards = Array.from(document.querySelectorAll(".realm-card"));

// ---------------------------------------------------------------------------------------------
// Small helpers.

// A configuration record travels with camelCase keys; the preview data uses snake_case.
function configValue(record, camelKey) {
  if (!record || typeof record !== "object") return undefined;
  const camel = record[camelKey];
  if (camel !== undefined && camel !== null) return camel;
  return record[camelKey.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)];
}

function textOf(value) {
  return value === undefined || value === null ? "" : String(value);
}

function errorText(err) {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return textOf(err);
}

function cssUrl(path) {
  return `url("${path.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}")`;
}

function hasFocus(element) {
  return document.activeElement === element;
}

function setHidden(element, hidden) {
  element.classList.toggle("hidden", Boolean(hidden));
}

function realmLabel(realm) {
  return { albion: "Albion", hibernia: "Hibernia", midgard: "Midgard" }[realm] ?? "";
}

function launcherMode() {
  return state === null || state.client?.ok !== true ? "install" : "play";
}

function serverRecord() {
  return state?.server ?? {};
}

// ---------------------------------------------------------------------------------------------
// Render.

const themeColorProperties = [
  ["gold", "--gold"],
  ["goldBright", "--gold-bright"],
  ["red", "--red"],
  ["redHot", "--red-hot"],
  ["ink", "--ink"],
  ["text", "--text"],
  ["muted", "--muted"],
];
const themeImageProperties = [
  ["backgroundImage", "--launcher-bg"],
  ["featureImage", "--feature-bg"],
  ["newsImage", "--news-bg"],
];

function applyTheme() {
  const theme = state.theme ?? {};
  const colors = configValue(theme, "colors") ?? {};
  const root = document.documentElement.style;
  for (const [key, property] of themeColorProperties) {
    const value = textOf(configValue(colors, key));
    if (value !== "") root.setProperty(property, value);
  }
  for (const [key, property] of themeImageProperties) {
    const value = textOf(configValue(theme, key));
    if (value !== "") root.setProperty(property, cssUrl(value));
  }
}

function newsCard(item, themeNewsImage) {
  const url = textOf(item?.url);
  const card = document.createElement(url ? "button" : "article");
  card.className = "news-card";
  if (url) {
    card.type = "button";
    card.addEventListener("click", () => openExternal(url));
  }

  const thumb = document.createElement("div");
  thumb.className = "news-thumb";
  const image = textOf(item?.image) || themeNewsImage;
  if (image) thumb.style.setProperty("--thumb-bg", cssUrl(image));

  const copy = document.createElement("div");
  const category = document.createElement("p");
  category.className = "eyebrow";
  category.textContent = textOf(item?.category) || "News";
  const title = document.createElement("h3");
  title.textContent = textOf(item?.title) || "Quorvin";
  const body = document.createElement("p");
  body.textContent = textOf(item?.body);
  copy.append(category, title, body);

  card.append(thumb, copy);
  return card;
}

function renderNews() {
  const items = Array.isArray(state.news) && state.news.length > 0 ? state.news : previewState.news;
  const themeNewsImage = textOf(configValue(state.theme, "newsImage"));
  el.newsList.replaceChildren(...items.slice(0, MAX_NEWS_CARDS).map((item) => newsCard(item, themeNewsImage)));
}

function renderUpdater() {
  if (!state) return;
  const updater = state.updater ?? {};
  const enabled = configValue(updater, "enabled") === true;
  const feedUrl = textOf(configValue(updater, "feedUrl"));
  const downloadUrl = textOf(configValue(updater, "downloadUrl"));
  const shown = enabled || feedUrl !== "" || downloadUrl !== "";
  setHidden(el.updateView, !shown);
  if (!shown) return;

  const notes = textOf(configValue(updater, "notes"))
    || (enabled ? "Launcher update feed is enabled." : "Launcher update feed is configured but not enabled.");
  el.updateNote.textContent = feedUrl ? `${notes} Feed: ${feedUrl}` : notes;
  if (downloadUrl) latestLauncherUpdateUrl = downloadUrl;
  el.updatePageButton.hidden = latestLauncherUpdateUrl === "";
  // No update may start while an install or an update runs: both write the launcher's files.
  el.updateCheckButton.disabled = !(enabled && feedUrl !== "") || busy;
}

function telemetryText(status) {
  const parts = [];
  if (textOf(status.uptime) !== "") parts.push(textOf(status.uptime));
  if (status.tcp_reachable) {
    const latency = status.tcp_latency_ms;
    parts.push(`Game connection ${latency === null || latency === undefined ? "ready" : `${latency}ms`}`);
  }
  if (status.http_reachable) {
    const latency = status.http_latency_ms;
    parts.push(`World service ${latency === null || latency === undefined ? "ready" : `${latency}ms`}`);
  }
  return parts.join(" - ");
}

function renderServerStatus() {
  const status = state.server_status ?? {};
  const online = status.online === true;
  const gameOnly = Boolean(status.tcp_reachable) && !status.http_reachable;
  el.serverDot.className = online ? "dot online" : "dot offline";

  const label = online && gameOnly ? "Reachable" : online ? "Online" : "Offline";
  const telemetry = telemetryText(status);
  let detail;
  if (!online) detail = "Shard unavailable";
  else if (gameOnly) detail = `${status.players} players - Roster syncing`;
  else detail = `${status.players} players`;
  if (telemetry) detail += ` - ${telemetry}`;

  el.serverStatus.textContent = label;
  el.serverCard.textContent = label;
  el.serverDetail.textContent = detail;
  el.heroServerValue.textContent = online ? `${status.players} online` : "Offline";
}

function rosterRow(player, status) {
  const row = document.createElement("div");
  row.className = `player-row ${textOf(player?.realm).toLowerCase()}`.trim();

  const name = document.createElement("strong");
  name.textContent = textOf(player?.name) || "Unknown";
  const detail = document.createElement("span");
  const level = Number(player?.level) || 0;
  detail.textContent = `Level ${level} ${textOf(player?.race) || "Unknown"} ${textOf(player?.class) || "Unknown"}`;
  const location = document.createElement("small");
  const shard = textOf(player?.shard) || textOf(status.server_name)
    || textOf(configValue(serverRecord(), "name")) || "Quorvin";
  const zone = textOf(player?.zone) || textOf(player?.region);
  location.textContent = zone ? `${shard} - ${zone}` : shard;

  row.append(name, detail, location);
  return row;
}

function rosterNotice(text) {
  const notice = document.createElement("div");
  notice.className = "player-empty";
  notice.textContent = text;
  return notice;
}

function renderActiveRoster() {
  const status = state.server_status ?? {};
  const players = Array.isArray(status.active_players) ? status.active_players : [];
  const reported = Number(status.players);
  const reportedCount = Number.isFinite(reported) && reported > 0 ? reported : 0;
  const shownCount = Math.max(players.length, reportedCount);
  el.rosterCount.textContent = String(shownCount);

  if (players.length === 0) {
    el.activePlayerList.replaceChildren(rosterNotice(
      shownCount > 0 ? "Player roster is not published by the shard" : "No public players online"));
    return;
  }
  const rows = players.slice(0, MAX_ROSTER_ROWS).map((player) => rosterRow(player, status));
  if (players.length > MAX_ROSTER_ROWS) rows.push(rosterNotice(`+${players.length - MAX_ROSTER_ROWS} more online`));
  el.activePlayerList.replaceChildren(...rows);
}

function renderClientFolder() {
  if (hasFocus(el.clientFolder)) return;
  el.clientFolder.value = textOf(state.settings?.client_folder)
    || textOf(configValue(state.manifest, "recommendedInstallPath"));
}

// Controls of the settings panel that a render fills the same way: [element, key, fallback].
const selectControls = [
  ["nameStyle", "name_style", "colored"],
  ["spellEffects", "spell_effects", "all"],
  ["terrainClipPlane", "terrain_clip_plane", "far"],
  ["figureClipPlane", "figure_clip_plane", "far"],
  ["shadows", "shadows", "all"],
  ["snapback", "snapback", "fast"],
  ["facialMorphs", "facial_morphs", "all"],
  ["tooltipTransparency", "tooltip_transparency", "25"],
  ["tooltipDelay", "tooltip_delay", "none"],
  ["quickbars", "quickbars", "one"],
];
const numberControls = [
  ["soundEffectsVolume", "sound_effects_volume", 2],
  ["musicVolume", "music_volume", 2],
  ["ambientSoundsVolume", "ambient_sounds_volume", 2],
  ["ambientMusicVolume", "ambient_music_volume", 2],
  ["spellIconWidth", "spell_icon_width", 10],
  ["spellIconHeight", "spell_icon_height", 4],
];
// Tick boxes that are on unless the stored value is false.
const onUnlessFalseBoxes = [
  ["applyClientConfig", "apply_client_config"],
  ["showMonstersNpcs", "show_monsters_npcs"],
  ["showGravestones", "show_gravestones"],
  ["showPlayers", "show_players"],
  ["showGroupmates", "show_groupmates"],
  ["showGuildmates", "show_guildmates"],
  ["showEnemyPlayers", "show_enemy_players"],
  ["oldestSpellIconsFirst", "oldest_spell_icons_first"],
];

function serverPorts() {
  const server = serverRecord();
  return {
    host: textOf(configValue(server, "host")),
    tcp: Number(configValue(server, "tcpPort")) || 10300,
    udp: Number(configValue(server, "udpPort")) || 10400,
  };
}

function updateLaunchTargetControls() {
  const target = el.shardSelect.value || "live";
  const fields = [el.shardHost, el.shardTcpPort, el.shardUdpPort];
  if (target === "live") {
    const server = serverPorts();
    el.shardHost.value = server.host;
    el.shardTcpPort.value = String(server.tcp);
    el.shardUdpPort.value = String(server.udp);
    for (const field of fields) field.disabled = true;
  } else if (target === "local") {
    el.shardHost.value = "127.0.0.1";
    el.shardHost.disabled = true;
    el.shardTcpPort.disabled = false;
    el.shardUdpPort.disabled = false;
  } else {
    for (const field of fields) field.disabled = false;
  }
}

function renderRealmSelection(realm) {
  for (const card of realmCards) card.classList.toggle("selected", card.dataset.realm === realm);
}

function renderSettings() {
  const settings = state.settings ?? {};
  const server = serverPorts();

  if (!hasFocus(el.shardSelect)) el.shardSelect.value = textOf(settings.selected_shard) || "live";
  if (!hasFocus(el.shardHost)) {
    el.shardHost.value = (textOf(settings.selected_shard) || "live") === "live"
      ? server.host
      : textOf(settings.shard_host) || server.host;
  }
  if (!hasFocus(el.shardTcpPort)) el.shardTcpPort.value = String(Number(settings.shard_tcp_port) || server.tcp);
  if (!hasFocus(el.shardUdpPort)) el.shardUdpPort.value = String(Number(settings.shard_udp_port) || server.udp);

  for (const [name, key, fallback] of selectControls) el[name].value = textOf(settings[key]) || fallback;
  for (const [name, key, fallback] of numberControls) {
    if (!hasFocus(el[name])) el[name].value = textOf(settings[key] ?? fallback);
  }
  for (const [name, key] of onUnlessFalseBoxes) el[name].checked = settings[key] !== false;
  el.showYourName.checked = settings.show_your_name === true;

  renderRealmSelection(settings.selected_realm);
  if (settings.remember_username === true && !hasFocus(el.username)) el.username.value = textOf(settings.username);
  if (settings.remember_password === true && !hasFocus(el.password)) el.password.value = textOf(settings.password);
  el.rememberUsername.checked = settings.remember_username === true;
  el.rememberPassword.checked = settings.remember_password === true;

  updateLaunchTargetControls();
}

function renderFooter() {
  const manifest = state.manifest ?? {};
  const launcherVersion = textOf(configValue(manifest, "launcherPackageVersion")) || "0.1.4";
  const clientVersion = textOf(configValue(manifest, "clientPackageVersion")) || "1.0.0";
  el.versionLabel.textContent = `Launcher ${launcherVersion} - Client ${clientVersion}`;
  el.pathLabel.textContent = "";
  el.downloadPageButton.hidden = textOf(configValue(manifest, "clientDownloadPage")) === "";
}

function updatePanelHeader() {
  if (activeTab === "settings") {
    panelKicker.textContent = "Client";
    el.panelTitle.textContent = "Client Settings";
  } else {
    panelKicker.textContent = "War Table";
    el.panelTitle.textContent = launcherMode() === "play" ? "Enter Quorvin" : "Ready Check";
  }
}

function showTab(tab) {
  activeTab = tab;
  const main = tab === "main";
  setHidden(el.mainTab, !main);
  setHidden(el.settingsTab, main);
  el.mainTabButton.classList.toggle("active", main);
  el.settingsTabButton.classList.toggle("active", !main);
  if (state && !busy) updatePanelHeader();
}

function render() {
  if (!state) return;
  applyTheme();
  renderNews();
  renderUpdater();
  renderServerStatus();
  renderActiveRoster();
  renderClientFolder();
  renderSettings();
  renderFooter();

  showTab(activeTab);
  setHidden(el.installView, false);
  setHidden(el.loginView, false);
  setHidden(el.progressView, !busy);
  // A second install or update would write the same files as the one running.
  el.repairButton.disabled = busy;

  if (busy) {
    el.panelTitle.textContent = busyTitle;
    el.clientBadge.textContent = "Busy";
    el.heroClientValue.textContent = "Working";
    el.clientCard.textContent = "Installing";
    el.primaryAction.textContent = "Working";
    el.primaryAction.disabled = true;
    showTab("settings");
    return;
  }

  if (launcherMode() === "install") {
    el.clientBadge.textContent = "Missing";
    el.heroClientValue.textContent = "Missing";
    el.clientCard.textContent = "Not Ready";
    el.clientSummary.textContent = textOf(state.client?.message);
    el.accountSummary.textContent = "Client setup is required before login.";
    el.installMessage.textContent =
      "Point the launcher at an existing Quorvin client folder, or install/repair from the staged package.";
    el.primaryAction.textContent = "Open Settings";
    el.primaryAction.disabled = false;
    el.actionNote.textContent = state.package_available === true
      ? "Client setup lives in Settings."
      : "No client package is staged or configured. Open Settings to choose a folder.";
  } else {
    el.clientBadge.textContent = "Ready";
    el.heroClientValue.textContent = "Ready";
    el.clientCard.textContent = "Ready";
    el.clientSummary.textContent = "Ready";
    const realm = realmLabel(state.settings?.selected_realm);
    el.accountSummary.textContent = realm ? `Ready for ${realm}.` : "Choose a realm, then log in to enter Quorvin.";
    el.primaryAction.textContent = "Enter Quorvin";
    el.primaryAction.disabled = false;
    el.actionNote.textContent = "Your account is created automatically on first login.";
  }
  updatePanelHeader();
}

// ---------------------------------------------------------------------------------------------
// State refresh.

async function refresh() {
  const request = ++refreshesRequested;
  const answeredBefore = savesAnswered;
  let reply;
  let failure = null;
  try {
    reply = await invoke("bootstrap_state");
  } catch (err) {
    failure = { err };
  }
  if (request < refreshDrawn) return;
  refreshDrawn = request;

  if (failure) {
    state = fallbackState("Launcher config could not be loaded.");
    drawingFallback = true;
    render();
    el.panelTitle.textContent = "Config Error";
    el.clientBadge.textContent = "Error";
    el.heroClientValue.textContent = "Error";
    el.clientCard.textContent = "Error";
    el.primaryAction.textContent = "Fix Config";
    el.primaryAction.disabled = true;
    el.actionNote.textContent = errorText(failure.err);
    return;
  }
  // Settings read before one of the player's saves was applied are older than what the page
  // shows: the page keeps its own until a reply asked for after every save comes back.
  const settingsBehind = savesQueued !== answeredBefore && state !== null && !drawingFallback;
  state = settingsBehind ? { ...reply, settings: state.settings } : reply;
  drawingFallback = false;
  render();
}

// ---------------------------------------------------------------------------------------------
// Settings panel.

function trimmedValue(field) {
  return field.value.trim();
}

function numberOr(field, fallback) {
  return Number(field.value) || fallback;
}

function settingsPayload() {
  return {
    client_folder: trimmedValue(el.clientFolder),
    selected_shard: el.shardSelect.value,
    shard_host: trimmedValue(el.shardHost),
    shard_tcp_port: numberOr(el.shardTcpPort, 10300),
    shard_udp_port: numberOr(el.shardUdpPort, 10400),
    apply_client_config: el.applyClientConfig.checked,
    resolution: "1280x720",
    windowed: true,
    sound_enabled: true,
    name_style: el.nameStyle.value,
    sound_effects_volume: numberOr(el.soundEffectsVolume, 0),
    music_volume: numberOr(el.musicVolume, 0),
    ambient_sounds_volume: numberOr(el.ambientSoundsVolume, 0),
    ambient_music_volume: numberOr(el.ambientMusicVolume, 0),
    spell_effects: el.spellEffects.value,
    terrain_clip_plane: el.terrainClipPlane.value,
    figure_clip_plane: el.figureClipPlane.value,
    shadows: el.shadows.value,
    snapback: el.snapback.value,
    facial_morphs: el.facialMorphs.value,
    show_monsters_npcs: el.showMonstersNpcs.checked,
    show_gravestones: el.showGravestones.checked,
    show_players: el.showPlayers.checked,
    show_groupmates: el.showGroupmates.checked,
    show_guildmates: el.showGuildmates.checked,
    show_enemy_players: el.showEnemyPlayers.checked,
    show_your_name: el.showYourName.checked,
    tooltip_transparency: el.tooltipTransparency.value,
    tooltip_delay: el.tooltipDelay.value,
    quickbars: el.quickbars.value,
    spell_icon_width: numberOr(el.spellIconWidth, 10),
    spell_icon_height: numberOr(el.spellIconHeight, 4),
    oldest_spell_icons_first: el.oldestSpellIconsFirst.checked,
    selected_realm: textOf(state?.settings?.selected_realm),
    username: trimmedValue(el.username),
    password: el.password.value,
    remember_username: el.rememberUsername.checked,
    remember_password: el.rememberPassword.checked,
  };
}

// Takes the panel's values now, lays them over the page's copy of the settings, and sends them
// once every earlier save has been answered. Resolves after the refresh that follows the save.
async function saveSettings() {
  if (state === null || drawingFallback) {
    el.actionNote.textContent = SETTINGS_NOT_SAVED;
    throw new Error(SETTINGS_NOT_SAVED);
  }
  const payload = settingsPayload();
  state.settings = { ...state.settings, ...payload };
  savesQueued += 1;
  const saved = saveQueue
    .then(() => invoke("save_settings", { settings: payload }))
    .finally(() => { savesAnswered += 1; });
  saveQueue = saved.catch(() => {});
  await saved;
  await refresh();
}

const settingsControls = [
  "clientFolder", "shardSelect", "shardHost", "shardTcpPort", "shardUdpPort", "applyClientConfig",
  "nameStyle", "soundEffectsVolume", "musicVolume", "ambientSoundsVolume", "ambientMusicVolume",
  "spellEffects", "terrainClipPlane", "figureClipPlane", "shadows", "snapback", "facialMorphs",
  "showMonstersNpcs", "showGravestones", "showPlayers", "showGroupmates", "showGuildmates",
  "showEnemyPlayers", "showYourName", "tooltipTransparency", "tooltipDelay", "quickbars",
  "spellIconWidth", "spellIconHeight", "oldestSpellIconsFirst", "username", "password",
  "rememberUsername", "rememberPassword",
];

function onSettingChanged(event) {
  if (event.currentTarget === el.shardSelect) updateLaunchTargetControls();
  saveSettings().catch(() => {});
}

// ---------------------------------------------------------------------------------------------
// Actions.

function chooseRealm(card) {
  const realm = card.dataset.realm;
  if (state?.settings) state.settings.selected_realm = realm;
  el.loginNote.textContent = "";
  renderRealmSelection(realm);
  saveSettings().catch(() => {});
}

async function browse() {
  try {
    const folder = await invoke("choose_client_folder");
    if (typeof folder !== "string" || folder === "") return;
    el.clientFolder.value = folder;
    await saveSettings();
  } catch (err) {
    el.actionNote.textContent = errorText(err);
  }
}

function startBusy(title, progressText) {
  busy = true;
  busyTitle = title;
  el.progressFill.style.width = "0%";
  el.progressLabel.textContent = progressText;
  render();
}

async function installClient() {
  if (busy) return;
  // The folder is read before the busy view is drawn: that render puts the stored folder back
  // into the field, and the install must go where the player pointed it.
  const targetFolder = el.clientFolder.value.trim();
  startBusy("Installing Client", "Preparing install...");
  let failure = null;
  try {
    await invoke("install_client", { targetFolder });
    await refresh();
  } catch (err) {
    failure = { text: errorText(err) };
  }
  busy = false;
  render();
  if (failure) el.actionNote.textContent = failure.text;
}

// One click is one game client: from the click until launch_game replies (the save before it
// included), and at least LAUNCH_HOLD_MS, the login button is disabled and a second click or key
// press starts nothing. A launch replies within a tenth of a second on a fast machine, before
// the last click of a slow double or triple click. After that a deliberate click launches again.
async function launch() {
  if (launching) return;
  launching = true;
  const hadFocus = document.activeElement === el.loginSubmit;
  el.loginSubmit.disabled = true;
  const held = new Promise((resolve) => setTimeout(resolve, LAUNCH_HOLD_MS));
  try {
    await launchOnce();
  } finally {
    await held;
    launching = false;
    el.loginSubmit.disabled = false;
    // A disabled button loses the focus; the keyboard player gets it back.
    if (hadFocus && el.loginDialog.open && document.activeElement === document.body) el.loginSubmit.focus();
  }
}

async function launchOnce() {
  try {
    await saveSettings();
  } catch {
    return;
  }
  if (realmLabel(state?.settings?.selected_realm) === "") {
    el.loginNote.textContent = "Select Albion, Hibernia, or Midgard first.";
    el.actionNote.textContent = "Select a realm before launch.";
    return;
  }
  el.loginNote.textContent = "";
  try {
    await invoke("launch_game", { username: el.username.value.trim(), password: el.password.value });
  } catch (err) {
    el.actionNote.textContent = errorText(err);
  }
}

async function updateLauncher() {
  if (busy) return;
  startBusy("Updating Launcher", "Checking launcher update feed...");
  el.updateNote.textContent = "Checking launcher update feed...";
  el.updateCheckButton.disabled = true;

  let resultText;
  try {
    const reply = await invoke("install_launcher_update");
    const status = (reply && typeof reply === "object" && reply.status) ? reply.status : reply;
    const downloadUrl = textOf(status?.download_url);
    if (downloadUrl) latestLauncherUpdateUrl = downloadUrl;
    const message = textOf(status?.message);
    const notes = textOf(status?.notes);
    resultText = notes ? `${message} ${notes}` : message;
  } catch (err) {
    resultText = `Update check failed: ${errorText(err)}`;
  }

  busy = false;
  busyTitle = "Installing Client";
  renderUpdater();
  render();
  el.updateNote.textContent = resultText;
  el.updatePageButton.hidden = latestLauncherUpdateUrl === "";
}

function openPrimary() {
  if (launcherMode() === "install") {
    showTab("settings");
    return;
  }
  if (!el.loginDialog.open) el.loginDialog.showModal();
  el.username.focus();
}

function showProgress(event) {
  const payload = event?.payload ?? {};
  const percent = Math.min(100, Math.max(0, Number(payload.percent) || 0));
  el.progressLabel.textContent = textOf(payload.message);
  el.progressFill.style.width = `${percent}%`;
}

function manifestLink(camelKey, fallback) {
  return textOf(configValue(state?.manifest, camelKey)) || fallback;
}

// ---------------------------------------------------------------------------------------------
// Start-up.

el.primaryAction.addEventListener("click", openPrimary);
el.mainTabButton.addEventListener("click", () => showTab("main"));
el.settingsTabButton.addEventListener("click", () => showTab("settings"));
el.verifyButton.addEventListener("click", () => refresh());
el.repairButton.addEventListener("click", () => installClient());
el.browseButton.addEventListener("click", () => browse());
el.downloadPageButton.addEventListener("click",
  () => openExternal(manifestLink("clientDownloadPage", builtInLinks.clientDownloadPage)));
el.updateCheckButton.addEventListener("click", () => updateLauncher());
el.updatePageButton.addEventListener("click", () => openExternal(latestLauncherUpdateUrl
  || textOf(configValue(state?.updater, "downloadUrl")) || builtInLinks.launcherDownload));
el.discordLink.addEventListener("click", () => openExternal(manifestLink("discordUrl", builtInLinks.discord)));
el.rulesLink.addEventListener("click", () => openExternal(manifestLink("rulesUrl", builtInLinks.rules)));
for (const card of realmCards) card.addEventListener("click", () => chooseRealm(card));
el.closeLogin.addEventListener("click", () => el.loginDialog.close());
el.loginSubmit.addEventListener("click", () => launch());
for (const name of settingsControls) el[name].addEventListener("change", onSettingChanged);
listen("install-progress", showProgress);

refresh();
setInterval(refresh, REFRESH_PERIOD_MS);
