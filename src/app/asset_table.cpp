/*
 * Looks up embedded web assets by path and picks a response content type from a path's extension.
 */
#include "app/asset_table.h"

namespace quorvin {

// The hash's g part picks a displacement, and the hash and displacement together pick a slot. The
// entry's path is still compared, so an unknown path gives nullptr rather than some other asset.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view path) {
  if (table.entries.empty() || table.displacements.empty()) return nullptr;
  auto h = asset_hash::hash(table.hash_key, path);
  auto d = table.displacements[h.g % table.displacements.size()];
  auto slot = asset_hash::slot(h, d, static_cast<std::uint32_t>(table.slots.size()));
  const EmbeddedAsset& entry = table.entries[table.slots[slot]];
  return entry.path == path ? &entry : nullptr;
}

// The suffix test is case-sensitive, so ".PNG" and unlisted extensions get
// "application/octet-stream".
std::string_view asset_content_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
  };
  for (const auto& type : kTypes) {
    if (path.ends_with(type.extension)) return type.content_type;
  }
  return "application/octet-stream";
}

}  // namespace quorvin
