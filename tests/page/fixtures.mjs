// Replies as the native side writes them: configuration records in camelCase, the rest in
// snake_case, the settings with all 39 keys.

export const settingsKeysSent = [
  "client_folder", "selected_shard", "shard_host", "shard_tcp_port", "shard_udp_port",
  "apply_client_config", "resolution", "windowed", "sound_enabled", "name_style",
  "sound_effects_volume", "music_volume", "ambient_sounds_volume", "ambient_music_volume",
  "spell_effects", "terrain_clip_plane", "figure_clip_plane", "shadows", "snapback", "facial_morphs",
  "show_monsters_npcs", "show_gravestones", "show_players", "show_groupmates", "show_guildmates",
  "show_enemy_players", "show_your_name", "tooltip_transparency", "tooltip_delay", "quickbars",
  "spell_icon_width", "spell_icon_height", "oldest_spell_icons_first", "selected_realm", "username",
  "password", "remember_username", "remember_password",
];

export function storedSettings() {
  return {
    client_folder: "C:\\Games\\Quorvin",
    selected_shard: "custom",
    shard_host: "shard.quorvin.test",
    shard_tcp_port: 7000,
    shard_udp_port: 7001,
    apply_client_config: true,
    resolution: "1024x768",
    windowed: false,
    sound_enabled: false,
    name_style: "colored",
    sound_effects_volume: 5,
    music_volume: 6,
    ambient_sounds_volume: 7,
    ambient_music_volume: 8,
    spell_effects: "self",
    terrain_clip_plane: "medium",
    figure_clip_plane: "near",
    shadows: "none",
    snapback: "slow",
    facial_morphs: "self",
    show_monsters_npcs: true,
    show_gravestones: false,
    show_players: true,
    show_groupmates: true,
    show_guildmates: false,
    show_enemy_players: true,
    show_your_name: true,
    tooltip_transparency: "50",
    tooltip_delay: "short",
    quickbars: "two",
    spell_icon_width: 12,
    spell_icon_height: 6,
    oldest_spell_icons_first: false,
    selected_realm: "midgard",
    username: "",
    password: "",
    remember_username: false,
    remember_password: false,
    installed_client_version: "1.0.0",
  };
}

export function nativeState() {
  return {
    server: {
      name: "Quorvin",
      description: "The shard",
      host: "play.quorvin.test",
      tcpPort: 10300,
      udpPort: 10400,
      clientVersion: "1.65",
    },
    manifest: {
      launcherConfigUrl: "",
      clientName: "Quorvin DAoC Client",
      recommendedInstallPath: "C:\\Users\\p\\AppData\\Local\\Quorvin\\Client",
      launcherPackageVersion: "0.1.5",
      clientPackageVersion: "1.0.2",
      clientDownloadPage: "https://files.quorvin.test/client",
      discordUrl: "https://chat.quorvin.test/invite",
      rulesUrl: "https://quorvin.test/rules",
      statusUrl: "",
    },
    settings: storedSettings(),
    client: { ok: true, message: "Ready: game1127.dll", connect_exe: "C:\\Games\\Quorvin\\connect.exe", game_dll: "C:\\Games\\Quorvin\\game1127.dll" },
    server_status: {
      online: true,
      players: 2,
      server_name: "Quorvin",
      game_type: "PvP",
      uptime: "1d 2h",
      active_players: [
        { name: "Brennus", shard: "Quorvin", race: "Briton", class: "Cleric", realm: "Albion", zone: "Camelot Hills", region: "", level: 44 },
        { name: "Sigrun", shard: "", race: "Dwarf", class: "Healer", realm: "Midgard", zone: "", region: "Vale of Mularn", level: 38 },
      ],
      tcp_reachable: true,
      tcp_latency_ms: 9,
      http_reachable: true,
      http_latency_ms: 31,
      checked_at: "2024-05-01T18:00:00Z",
    },
    package_available: true,
    news: [
      { category: "Patch", title: "Frontier Keeps Reopen", body: "Siege weapons are back.", image: "", url: "https://quorvin.test/news/keeps" },
    ],
    theme: {
      backgroundImage: "",
      featureImage: "",
      newsImage: "",
      logo: "",
      colors: { gold: "", goldBright: "", red: "", redHot: "", ink: "", text: "", muted: "" },
    },
    updater: { enabled: false, feedUrl: "", downloadUrl: "", notes: "" },
    config_source: "built-in | local",
  };
}

function isRecord(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// The reply with `patch` merged in: records merge key by key, anything else is replaced.
export function stateWith(patch, base = nativeState()) {
  const merged = { ...base };
  for (const [key, value] of Object.entries(patch)) {
    merged[key] = isRecord(value) && isRecord(base[key]) ? stateWith(value, base[key]) : value;
  }
  return merged;
}

export function player(name, realm = "Albion", extra = {}) {
  return { name, shard: "Quorvin", race: "Briton", class: "Armsman", realm, zone: "Emain Macha", region: "", level: 50, ...extra };
}
