#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/record.h"

namespace quorvin {

// Colour values for the page; empty means not set.
struct ThemeColors {
  std::string gold;         // gold
  std::string gold_bright;  // goldBright
  std::string red;          // red
  std::string red_hot;      // redHot
  std::string ink;          // ink
  std::string text;         // text
  std::string muted;        // muted

  bool operator==(const ThemeColors&) const = default;
};

// The page theme (launcher-theme.json and the `theme` section). Default: all texts empty.
struct ThemeConfig {
  std::string background_image;  // backgroundImage
  std::string feature_image;     // featureImage
  std::string news_image;        // newsImage
  std::string logo;              // logo
  ThemeColors colors;            // colors

  bool operator==(const ThemeConfig&) const = default;
};

const json::RecordSpec<ThemeColors>& record_spec(std::type_identity<ThemeColors>);
const json::RecordSpec<ThemeConfig>& record_spec(std::type_identity<ThemeConfig>);

// Reads a theme document; errors are Json with the reader's text and place.
Result<ThemeConfig> deserialize_theme_config(std::string_view text);

// Compact objects in declaration order.
void serialize_theme_config(json::Writer& writer, const ThemeConfig& theme);
void serialize_theme_colors(json::Writer& writer, const ThemeColors& colors);

}  // namespace quorvin
