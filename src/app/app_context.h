#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/access_table.h"
#include "app/asset_table.h"
#include "base/result.h"

namespace quorvin {

// The launcher's own version, also the version the self-update compares with its feed.
inline constexpr const char* kLauncherVersion = "0.1.4";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;

  bool operator==(const SemanticVersion&) const = default;
};

// Reads "MAJOR.MINOR.PATCH[-pre][+build]".
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// What the program hands the context builder: the embedded web interface.
struct EmbeddedAssetRecord {
  const AssetTable* assets = nullptr;
  std::span<const std::uint8_t> window_icon_rgba;  // 16x16 RGBA, or empty
  std::vector<std::string> global_script_hashes;
  std::map<std::string, std::vector<std::string>> page_script_hashes;
};

// The one window of the launcher.
struct WindowSettings {
  std::string label = "main";
  std::string page = "index.html";
  std::string title;
  int width = 1280;
  int height = 760;
  int min_width = 980;
  int min_height = 680;
  bool visible = true;
  bool focus = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drop_files = true;
  bool zoom_hotkeys = false;
  bool scripts_enabled = true;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Everything fixed about the running program: identity, window, embedded page, access table.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowSettings window;
  PackageInfo package;
  std::unique_ptr<EmbeddedAssetRecord> assets;
  std::span<const std::uint8_t> default_window_icon;  // 16x16 RGBA, or empty
  const AccessTable* access = nullptr;
  bool inject_global_api = true;
};

Result<AppContext> build_app_context(EmbeddedAssetRecord assets);

}  // namespace quorvin
