/*
 * Tests how a ClientManifestPatch changes a ClientManifest, and how candidate URL lists are
 * assembled. Patch texts are trimmed, and texts that are blank after trimming never overwrite. A
 * list that is present replaces the old one even when it cleans down to nothing, while an absent
 * or null list leaves it alone. clean_string_list only trims and drops blanks. candidate_urls puts
 * the single field first and then drops duplicates.
 */
#include "config/manifest_patch_merge.h"

#include <gtest/gtest.h>

#include "config/url_candidates.h"

namespace quorvin {
namespace {

using Strings = std::vector<std::string>;

// Same pattern as document_of: a parse failure is recorded, and an empty patch is returned so the
// checks still run.
ClientManifestPatch patch_of(std::string_view json) {
  auto patch = deserialize_client_manifest_patch(json);
  EXPECT_TRUE(patch.ok()) << patch.error().message();
  return patch.ok() ? std::move(patch).value() : ClientManifestPatch{};
}

TEST(ManifestPatch, TextsAreTrimmedAndNeverBlanked) {
  ClientManifest manifest;
  manifest.status_url = "https://old/status";
  manifest.client_name = "Old";
  apply_manifest_patch(manifest, patch_of(R"({"statusUrl":" \t ","clientName":"  New Name \u3000",
                                              "vcRedistNote":"\u00a0note","rulesUrl":""})"));
  EXPECT_EQ(manifest.status_url, "https://old/status");
  EXPECT_EQ(manifest.client_name, "New Name");
  EXPECT_EQ(manifest.vc_redist_note, "note");
  EXPECT_EQ(manifest.rules_url, "");
}

// Each case starts from a default manifest, so the base lists are what a missing list must leave
// behind.
TEST(ManifestPatch, PresentListsReplaceEvenWhenEmptyAbsentOnesStay) {
  const ClientManifest base;
  struct Case {
    const char* patch;
    Strings required_files;
    Strings alternate_game_dlls;
  };
  // Case 2: both entries are blank, so the cleaned list is empty, and because the list was present
  // it still replaces the default. Case 3: null behaves like a missing list.
  const Case cases[] = {
      {R"({"requiredFiles":[]})", {}, base.alternate_game_dlls},
      {R"({"requiredFiles":[""," "]})", {}, base.alternate_game_dlls},
      {R"({"requiredFiles":null})", base.required_files, base.alternate_game_dlls},
      {R"({})", base.required_files, base.alternate_game_dlls},
      {R"({"alternateGameDlls":["a.dll"," a.dll ","A.DLL"]})", base.required_files,
       {"a.dll", "a.dll", "A.DLL"}},
      {R"({"requiredFiles":[" connect.exe","\tgame.dll\n"]})", {"connect.exe", "game.dll"},
       base.alternate_game_dlls},
  };
  for (const auto& c : cases) {
    ClientManifest manifest = base;
    apply_manifest_patch(manifest, patch_of(c.patch));
    EXPECT_EQ(manifest.required_files, c.required_files) << c.patch;
    EXPECT_EQ(manifest.alternate_game_dlls, c.alternate_game_dlls) << c.patch;
  }
}

TEST(ManifestPatch, EveryFieldIsPatchedFromTheArrayForm) {
  ClientManifest manifest;
  manifest.client_download_multipart = true;
  // The array form lists all 22 fields in the order of the assignments below. The first entry " lc
  // " is trimmed like object values.
  apply_manifest_patch(manifest, patch_of(R"([" lc ",["l1"]," rm ",["r1"],"page","dl",["d1"],
      "arch.zip","name","path",["req"],["alt"],"vc","note","status","rules","guide","discord",
      "updates","2.0.0","0.2.0",false])"));
  ClientManifest expected;
  expected.launcher_config_url = "lc";
  expected.launcher_config_urls = {"l1"};
  expected.remote_manifest_url = "rm";
  expected.remote_manifest_urls = {"r1"};
  expected.client_download_page = "page";
  expected.client_download_url = "dl";
  expected.client_download_urls = {"d1"};
  expected.client_archive_name = "arch.zip";
  expected.client_name = "name";
  expected.recommended_install_path = "path";
  expected.required_files = {"req"};
  expected.alternate_game_dlls = {"alt"};
  expected.vc_redist_url = "vc";
  expected.vc_redist_note = "note";
  expected.status_url = "status";
  expected.rules_url = "rules";
  expected.connect_guide_url = "guide";
  expected.discord_url = "discord";
  expected.updates_url = "updates";
  expected.client_package_version = "2.0.0";
  expected.launcher_package_version = "0.2.0";
  // The boolean is applied even when false, so it clears the true set above.
  expected.client_download_multipart = false;
  EXPECT_EQ(manifest, expected);
}

TEST(ManifestPatch, CleanStringListOnlyTrimsAndDropsBlanks) {
  // Order and exact duplicates are kept: "a" appears twice and "A" stays.
  EXPECT_EQ(clean_string_list({" b ", "", "\t", "a", "a", "A"}), (Strings{"b", "a", "a", "A"}));
  EXPECT_EQ(clean_string_list({}), Strings{});
}

TEST(UrlCandidates, SingleFieldFirstThenDistinctTrimmedEntries) {
  struct Case {
    std::string single;
    Strings list;
    Strings expected;
  };
  const Case cases[] = {
      {"Alpha", {"alpha", "  ", "", " Beta ", "BETA"}, {"Alpha", "Beta"}},
      {"  ", {" u1 ", "u1"}, {"u1"}},
      {"", {}, {}},
      {" \t", {"", " "}, {}},
      {"http://a/x", {"http://a/x/", "http://a/%41", "http://a/%41"},
       {"http://a/x", "http://a/x/", "http://a/%41"}},
      {"", {"http://h/\xC3\x89", "http://h/\xC3\xA9"}, {"http://h/\xC3\x89", "http://h/\xC3\xA9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_urls(c.single, c.list), c.expected) << c.single;

  ClientManifest manifest;
  manifest.remote_manifest_url = "m";
  manifest.remote_manifest_urls = {"M", "n"};
  manifest.launcher_config_urls = {"c"};
  manifest.client_download_url = "d";
  // "M" is dropped as a duplicate of the single field "m", which leaves {"m","n"}.
  EXPECT_EQ(remote_manifest_urls(manifest), (Strings{"m", "n"}));
  EXPECT_EQ(launcher_config_urls(manifest), (Strings{"c"}));
  // With no list set, only the single download URL is returned.
  EXPECT_EQ(client_download_urls(manifest), (Strings{"d"}));
}

}  // namespace
}  // namespace quorvin
