/*
 * Checks that build_app_context assembles the launcher's fixed identity, main window geometry,
 * package version and shared access table around the supplied asset record. It also checks that
 * parse_semantic_version accepts only full major.minor.patch forms with optional pre-release and
 * build parts.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <array>

#include "build_config.h"

namespace quorvin {
namespace {

TEST(AppContext, HoldsTheLauncherIdentityWindowAndAccessTable) {
  // Its length, 1024, is what the default window icon must report.
  static const std::array<std::uint8_t, 1024> icon{};
  EmbeddedAssetRecord record;
  record.window_icon_rgba = icon;
  auto context = build_app_context(std::move(record));
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->product_name, "Quorvin Launcher");
  EXPECT_EQ(context->version, "0.1.4");
  EXPECT_EQ(context->version, build_config::kVersion);
  EXPECT_EQ(context->identifier, "com.quorvin.launcher");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.page, "index.html");
  EXPECT_EQ(context->window.title, "Quorvin Launcher");
  EXPECT_EQ(context->window.width, 1280);
  EXPECT_EQ(context->window.height, 760);
  EXPECT_EQ(context->window.min_width, 980);
  EXPECT_EQ(context->window.min_height, 680);
  EXPECT_TRUE(context->window.decorations);
  EXPECT_EQ(context->package.version, (SemanticVersion{0, 1, 4, "", ""}));
  EXPECT_EQ(context->package.description.size(), 40u);
  EXPECT_EQ(context->default_window_icon.size(), 1024u);
  // Compared by address: the context refers to the one shared table, not a separate copy.
  EXPECT_EQ(context->access, &launcher_access_table());
  ASSERT_NE(context->assets, nullptr);
}

TEST(SemanticVersion, ReadsReleaseAndPreReleaseFormsAndRefusesOthers) {
  auto full = parse_semantic_version("1.20.3-beta.1+build.5");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(*full, (SemanticVersion{1, 20, 3, "beta.1", "build.5"}));
  // Each of these is refused: missing parts, a trailing dot, a leading zero in a number, an empty
  // pre-release or build after '-' or '+', trailing text, or a 'v' prefix.
  for (const char* bad : {"", "1", "1.2", "1.2.", "01.2.3", "1.2.3-", "1.2.3+", "1.2.3x", "v1.2.3"}) {
    EXPECT_FALSE(parse_semantic_version(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace quorvin
