/*
 * Checks verify_client_folder, which judges whether a folder holds a usable client and returns a
 * ClientStatus with a message and the paths it found. A table of folder layouts runs through one
 * parameterized test, each layout built fresh in a temporary folder. Separate tests cover blank,
 * missing and non-folder paths, %NAME% environment placeholders, and the JSON form of the status.
 */
#include "install/client_status.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "json/writer.h"
#include "zip_fixtures.h"

namespace quorvin {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// One folder layout and its expected verdict. alternates and required replace the default
// manifest's lists, so an empty vector switches that list off.
struct FolderCase {
  const char* label;
  std::vector<const char*> files;    // created as files
  std::vector<const char*> folders;  // created as folders
  std::vector<std::string> alternates;
  std::vector<std::string> required;
  const char* message;
  const char* library;  // expected game_dll below the folder, or nullptr
};

// The cases show the following rules. connect.exe must be a regular file. game1127.dll beats any
// alternate. Alternates are tried in list order, and only names ending in .dll are tried. A
// required .dll file may sit in a sub-folder and becomes game_dll. With both lists empty, a folder
// listing takes any entry ending in .dll, whatever its case and even when it is a folder.
std::vector<FolderCase> folder_cases() {
  const std::vector<std::string> alternates = {"game1165.dll", "game.dll"};
  const std::vector<std::string> required = {"connect.exe", "game1127.dll"};
  return {
      {"NoConnect", {"game1127.dll"}, {}, alternates, required,
       "Missing connect.exe. Install the DAoC client.", nullptr},
      {"ConnectIsAFolder", {"game1127.dll"}, {"connect.exe"}, alternates, required,
       "Missing connect.exe. Install the DAoC client.", nullptr},
      {"NoLibrary", {"connect.exe", "notes.txt"}, {}, alternates, required,
       "Missing game1127.dll or compatible game DLL.", nullptr},
      {"PreferredLibraryWins", {"connect.exe", "game1127.dll", "game1165.dll"}, {}, alternates,
       required, "Ready: game1127.dll", "game1127.dll"},
      {"AlternatesInListOrder", {"connect.exe", "B.dll", "A.dll"}, {}, {"A.dll", "B.dll"}, {},
       "Ready: A.dll", "A.dll"},
      {"AlternateWithoutDllEndingIsNeverTried", {"connect.exe", "custom"}, {}, {"custom"}, {},
       "Missing game1127.dll or compatible game DLL.", nullptr},
      {"RequiredFileInASubFolder", {"connect.exe", "bin/engine.dll"}, {}, {},
       {"connect.exe", "bin/engine.dll"}, "Ready: engine.dll", "bin/engine.dll"},
      {"ListingFindsAnyCase", {"connect.exe", "GameCustom.DLL"}, {}, {}, {},
       "Ready: GameCustom.DLL", "GameCustom.DLL"},
      {"ListingTakesAFolderByItsName", {"connect.exe"}, {"game_data.dll"}, {}, {},
       "Ready: game_data.dll", "game_data.dll"},
  };
}

class VerifyClientFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(VerifyClientFolder, Verdict) {
  const FolderCase& c = GetParam();
  TempDir dir;
  const fs::path client = dir / "client";
  fs::create_directories(client);
  for (const char* file : c.files) write_file(client / file, "x");
  for (const char* folder : c.folders) fs::create_directories(client / folder);
  // The rest of the default manifest stays, so only the two lists differ between cases.
  ClientManifest manifest = default_client_manifest();
  manifest.alternate_game_dlls = c.alternates;
  manifest.required_files = c.required;

  ClientStatus status = verify_client_folder(client.string(), manifest);
  EXPECT_EQ(status.message, c.message);
  // ok holds exactly when a library is expected, and both paths are set only then.
  EXPECT_EQ(status.ok, c.library != nullptr);
  if (c.library) {
    EXPECT_EQ(status.connect_exe, (client / "connect.exe").string());
    EXPECT_EQ(status.game_dll, (client / c.library).string());
  } else {
    EXPECT_EQ(status.connect_exe, std::nullopt);
    EXPECT_EQ(status.game_dll, std::nullopt);
  }
}

// Each case is named by its label, so labels must stay valid test names made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyClientFolder, ::testing::ValuesIn(folder_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(VerifyClientFolderPaths, FolderNotFound) {
  TempDir dir;
  write_file(dir / "a-file", "x");
  write_file(dir / "connect.exe", "x");
  write_file(dir / "game1127.dll", "x");
  const std::string not_found = "Client folder not found.";
  // Blank texts are refused even though the current folder (here a client) would pass.
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  for (std::string folder : {"", "   ", "\t\xC2\xA0"}) {
    EXPECT_EQ(verify_client_folder(folder, default_client_manifest()).message, not_found);
  }
  // Only EXPECT checks run while the current folder is changed, so a failure still reaches this
  // restore.
  fs::current_path(before);
  // A path naming a regular file gets the same refusal, with both paths unset.
  EXPECT_EQ(verify_client_folder((dir / "a-file").string(), default_client_manifest()),
            (ClientStatus{false, not_found, std::nullopt, std::nullopt}));
  EXPECT_EQ(verify_client_folder((dir / "absent").string(), default_client_manifest()).message,
            not_found);
}

TEST(VerifyClientFolderPaths, PlaceholdersAreExpanded) {
  TempDir dir;
  write_file(dir / "X/connect.exe", "x");
  write_file(dir / "X/game1127.dll", "x");
  ::setenv("QUORVIN_VERIFY_ROOT", dir.path().c_str(), 1);
  ClientStatus status = verify_client_folder("%QUORVIN_VERIFY_ROOT%/X", default_client_manifest());
  ::unsetenv("QUORVIN_VERIFY_ROOT");
  // ASSERT stops here so the path checks never read a failed status.
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.connect_exe, (dir / "X/connect.exe").string());
  EXPECT_EQ(status.game_dll, (dir / "X/game1127.dll").string());
}

// Keys come out in the order ok, message, connect_exe, game_dll, with no spaces, and an unset path
// is written as null.
TEST(VerifyClientFolderPaths, JsonForm) {
  EXPECT_EQ(json::to_json(ClientStatus{false, "Client folder not found.", std::nullopt,
                                       std::nullopt}),
            R"({"ok":false,"message":"Client folder not found.","connect_exe":null,"game_dll":null})");
  EXPECT_EQ(json::to_json(ClientStatus{true, "Ready: game1127.dll", "/c/connect.exe",
                                       "/c/game1127.dll"}),
            R"({"ok":true,"message":"Ready: game1127.dll","connect_exe":"/c/connect.exe","game_dll":"/c/game1127.dll"})");
}

}  // namespace
}  // namespace quorvin
