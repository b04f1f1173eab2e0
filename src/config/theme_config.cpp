/*
 * Maps the theme record and its nested colours to JSON. The two record_spec tables give the
 * camelCase keys, and the read and write functions hand these tables to the generic json reader
 * and writer.
 */
#include "config/theme_config.h"

namespace quorvin {

const json::RecordSpec<ThemeColors>& record_spec(std::type_identity<ThemeColors>) {
  // The order of keys here is the order of the written object.
  static constexpr json::Field<ThemeColors> kFields[] = {
      json::field<&ThemeColors::gold>("gold"),
      json::field<&ThemeColors::gold_bright>("goldBright"),
      json::field<&ThemeColors::red>("red"),
      json::field<&ThemeColors::red_hot>("redHot"),
      json::field<&ThemeColors::ink>("ink"),
      json::field<&ThemeColors::text>("text"),
      json::field<&ThemeColors::muted>("muted"),
  };
  static constexpr json::RecordSpec<ThemeColors> kSpec{"ThemeColors", kFields};
  return kSpec;
}

const json::RecordSpec<ThemeConfig>& record_spec(std::type_identity<ThemeConfig>) {
  // The keys are camelCase, unlike the member names, and their order is the order in which they
  // are written.
  static constexpr json::Field<ThemeConfig> kFields[] = {
      json::field<&ThemeConfig::background_image>("backgroundImage"),
      json::field<&ThemeConfig::feature_image>("featureImage"),
      json::field<&ThemeConfig::news_image>("newsImage"),
      json::field<&ThemeConfig::logo>("logo"),
      json::field<&ThemeConfig::colors>("colors"),
  };
  static constexpr json::RecordSpec<ThemeConfig> kSpec{"ThemeConfig", kFields};
  return kSpec;
}

// A read error comes back in the Result; it is not thrown.
Result<ThemeConfig> deserialize_theme_config(std::string_view text) {
  return json::read_document<ThemeConfig>(text);
}

void serialize_theme_config(json::Writer& writer, const ThemeConfig& theme) {
  json::write_to(writer, theme);
}

void serialize_theme_colors(json::Writer& writer, const ThemeColors& colors) {
  json::write_to(writer, colors);
}

}  // namespace quorvin
