/*
 * Tests the client manifest document: its built-in defaults, reading JSON into ClientManifest
 * where absent keys keep defaults, the camelCase writer whose output reads back equal, the exact
 * key-to-index lookup, and the patch form where every field is optional. Error messages are
 * compared word for word, including line and column.
 */
#include "config/client_manifest.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "config/client_manifest_patch.h"

namespace quorvin {
namespace {

TEST(ClientManifest, BuiltInAndAbsentKeysDifferOnlyInRulesUrl) {
  ClientManifest built_in = default_client_manifest();
  EXPECT_EQ(built_in.rules_url, std::string(build_config::kSiteUrl) + "/rules.html");
  EXPECT_EQ(built_in.vc_redist_url, build_config::kVcRedistUrl);
  EXPECT_EQ(built_in.client_name, "Quorvin DAoC Client");
  EXPECT_EQ(built_in.recommended_install_path, "%LOCALAPPDATA%\\Quorvin\\Client");
  EXPECT_EQ(built_in.required_files, (std::vector<std::string>{"connect.exe", "game1127.dll"}));
  EXPECT_EQ(built_in.alternate_game_dlls, (std::vector<std::string>{"game1165.dll", "game.dll"}));

  // An empty object gives the defaults except rules_url, which stays empty, so only the built-in
  // manifest carries the rules page under the site address.
  Result<ClientManifest> empty = deserialize_client_manifest("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->rules_url, "");
  ClientManifest expected = built_in;
  expected.rules_url.clear();
  EXPECT_EQ(*empty, expected);
}

TEST(ClientManifest, ListsAndArrayForm) {
  Result<ClientManifest> m = deserialize_client_manifest(R"({"requiredFiles":[],"clientName":"C"})");
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(m->required_files.empty());
  EXPECT_EQ(m->client_name, "C");

  // In the array form, fields are filled by position: the first element sets launcherConfigUrl,
  // the second sets launcherConfigUrls, and later fields keep their defaults.
  Result<ClientManifest> a = deserialize_client_manifest(R"(["u", ["v"]])");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->launcher_config_url, "u");
  EXPECT_EQ(a->launcher_config_urls, std::vector<std::string>{"v"});
  EXPECT_EQ(a->client_archive_name, "quorvin-client.zip");

  // A repeated key fails even with the same value. Column 30 is the closing quote of the second
  // "clientName" key.
  EXPECT_EQ(deserialize_client_manifest(R"({"clientName":"a","clientName":"a"})").error().message(),
            "duplicate field `clientName` at line 1 column 30");
  // A string where an object is expected is reported at its last character; "x" spans columns 1 to
  // 3.
  EXPECT_EQ(deserialize_client_manifest("\"x\"").error().message(),
            "invalid type: string \"x\", expected struct ClientManifest at line 1 column 3");
}

TEST(ClientManifest, WriterUsesCamelCaseKeysInOrder) {
  std::string out;
  // Here the writer emits all 22 keys in field order with no white space, even empty strings and
  // lists. The backslashes of the install path come out escaped.
  serialize_client_manifest(default_client_manifest(), out);
  EXPECT_EQ(out,
            "{\"launcherConfigUrl\":\"\",\"launcherConfigUrls\":[],\"remoteManifestUrl\":\"\","
            "\"remoteManifestUrls\":[],\"clientDownloadPage\":\"\",\"clientDownloadUrl\":\"\","
            "\"clientDownloadUrls\":[],\"clientArchiveName\":\"quorvin-client.zip\","
            "\"clientName\":\"Quorvin DAoC Client\","
            "\"recommendedInstallPath\":\"%LOCALAPPDATA%\\\\Quorvin\\\\Client\","
            "\"requiredFiles\":[\"connect.exe\",\"game1127.dll\"],"
            "\"alternateGameDlls\":[\"game1165.dll\",\"game.dll\"],"
            "\"vcRedistUrl\":\"" + std::string(build_config::kVcRedistUrl) + "\","
            "\"vcRedistNote\":\"\",\"statusUrl\":\"\","
            "\"rulesUrl\":\"" + std::string(build_config::kSiteUrl) + "/rules.html\","
            "\"connectGuideUrl\":\"\",\"discordUrl\":\"\",\"updatesUrl\":\"\","
            "\"clientPackageVersion\":\"1.0.0\",\"launcherPackageVersion\":\"0.1.4\","
            "\"clientDownloadMultipart\":false}");
  // The written text holds rulesUrl explicitly, so reading it back reproduces the defaults with
  // the rules page included.
  Result<ClientManifest> back = deserialize_client_manifest(out);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, default_client_manifest());
}

TEST(ClientManifest, FieldIndexIsExact) {
  // Indices follow the written key order, 0 to 21. Matching is case-sensitive, so "ClientName"
  // finds nothing.
  EXPECT_EQ(client_manifest_field_index("launcherConfigUrl"), 0u);
  EXPECT_EQ(client_manifest_field_index("clientDownloadMultipart"), 21u);
  EXPECT_EQ(client_manifest_field_index("ClientName"), std::nullopt);
}

TEST(ClientManifestPatch, NullMeansAbsentButStillCountsOnce) {
  // In a patch, null reads as an absent field. Values are kept untrimmed, and newlines after the
  // object are allowed.
  Result<ClientManifestPatch> p = deserialize_client_manifest_patch(
      "{\"statusUrl\":null,\"requiredFiles\":[],\"clientName\":\" x \","
      "\"clientDownloadMultipart\":false}\r\n\n");
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_FALSE(p->status_url.has_value());
  EXPECT_EQ(p->required_files, std::vector<std::string>{});
  EXPECT_EQ(p->client_name, " x ");
  EXPECT_EQ(p->client_download_multipart, false);
  EXPECT_FALSE(p->launcher_config_url.has_value());

  // A null still takes its key, so repeating clientName after it is a duplicate. Column 31 is the
  // closing quote of the second key.
  EXPECT_EQ(deserialize_client_manifest_patch(R"({"clientName":null,"clientName":"x"})")
                .error()
                .message(),
            "duplicate field `clientName` at line 1 column 31");
  // Type errors name the expected shape. Column 20 is the closing quote of "a", and column 22 in
  // the next case is the last letter of null.
  EXPECT_EQ(deserialize_client_manifest_patch(R"({"requiredFiles":"a"})").error().message(),
            "invalid type: string \"a\", expected a sequence at line 1 column 20");
  EXPECT_EQ(deserialize_client_manifest_patch(R"({"requiredFiles":[null]})").error().message(),
            "invalid type: null, expected a string at line 1 column 22");
  EXPECT_EQ(deserialize_client_manifest_patch("null").error().message(),
            "invalid type: null, expected struct ClientManifestPatch at line 1 column 4");
  // Empty input reports column 0. Text after a complete object is rejected at its own column, 3
  // here.
  EXPECT_EQ(deserialize_client_manifest_patch("").error().message(),
            "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(deserialize_client_manifest_patch("{}x").error().message(),
            "trailing characters at line 1 column 3");
  // A one-element array sets only the first positional field and leaves every other field absent.
  // A trailing comma inside the array is rejected.
  Result<ClientManifestPatch> one = deserialize_client_manifest_patch(R"(["u"])");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->launcher_config_url, "u");
  EXPECT_FALSE(one->launcher_config_urls.has_value());
  EXPECT_EQ(deserialize_client_manifest_patch(R"(["u",])").error().message(),
            "trailing comma at line 1 column 6");
}

}  // namespace
}  // namespace quorvin
