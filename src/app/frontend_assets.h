#pragma once

#include <cstdint>
#include <span>

#include "app/asset_table.h"

namespace quorvin {

// Generated at build time by tools/embed_assets from the front-end folder.

// The five files of the web interface, brotli-compressed.
const AssetTable& embedded_frontend_assets();

// The first image of the icon file, 16 by 16 pixels, RGBA rows top to bottom (1,024 bytes);
// empty when the icon file's first image is not a 16 by 16 one.
std::span<const std::uint8_t> embedded_window_icon();

}  // namespace quorvin
