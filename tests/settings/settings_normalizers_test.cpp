/*
 * Checks the settings normalizers, which trim surrounding whitespace and then accept only a member
 * of a fixed set, falling back to a default otherwise. Choice matching folds case but returns the
 * listed spelling. Realms are lowercased and fall back to an empty string. Resolution and shard
 * kind match case exactly.
 */
#include "settings/settings_normalizers.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(SettingsNormalizers, Choice) {
  EXPECT_EQ(normalize_choice(" Plain ", {"colored", "plain"}, "colored"), "plain");
  EXPECT_EQ(normalize_choice("FAR", {"near", "medium", "far"}, "far"), "far");
  EXPECT_EQ(normalize_choice(" 75", {"100", "75", "50", "25"}, "25"), "75");
  EXPECT_EQ(normalize_choice("ultra", {"none", "self", "all"}, "all"), "all");
  // Matching is by text, not by number, so "075" misses "75" and takes the default.
  EXPECT_EQ(normalize_choice("075", {"100", "75", "50", "25"}, "25"), "25");
  // Once these bytes are trimmed nothing is left, so the default is returned.
  EXPECT_EQ(normalize_choice("\xC2\xA0\t", {"one", "two", "three"}, "one"), "one");
  EXPECT_EQ(normalize_choice("\xE2\x80\x83Two\xE3\x80\x80", {"one", "two", "three"}, "one"), "two");
}

TEST(SettingsNormalizers, Resolution) {
  EXPECT_EQ(normalize_resolution(" 1600x900 "), "1600x900");
  EXPECT_EQ(normalize_resolution("1920x1080"), "1920x1080");
  EXPECT_EQ(normalize_resolution("800x600"), "800x600");
  // A well-formed size outside the accepted set still falls back to 1280x720.
  EXPECT_EQ(normalize_resolution("2560x1440"), "1280x720");
  // An uppercase separator is rejected, because resolutions are compared case-sensitively.
  EXPECT_EQ(normalize_resolution("1920X1080"), "1280x720");
  EXPECT_EQ(normalize_resolution(""), "1280x720");
}

TEST(SettingsNormalizers, Realm) {
  EXPECT_EQ(normalize_realm(" MIDGARD "), "midgard");
  EXPECT_EQ(normalize_realm("Hibernia"), "hibernia");
  EXPECT_EQ(normalize_realm("albion"), "albion");
  // An unknown realm yields an empty string, not some default realm.
  EXPECT_EQ(normalize_realm("Albion2"), "");
  EXPECT_EQ(normalize_realm(""), "");
}

TEST(SettingsNormalizers, ShardKindIsCaseSensitive) {
  EXPECT_EQ(normalize_shard_kind(" local "), "local");
  EXPECT_EQ(normalize_shard_kind("custom"), "custom");
  // Shard kind is compared without folding case, so any miss becomes "live".
  EXPECT_EQ(normalize_shard_kind("Custom"), "live");
  EXPECT_EQ(normalize_shard_kind("LOCAL"), "live");
  EXPECT_EQ(normalize_shard_kind(""), "live");
}

}  // namespace
}  // namespace quorvin
