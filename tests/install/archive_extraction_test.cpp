/*
 * Tests extract_client_archive against archives built byte by byte with ZipBuilder in temporary
 * folders, comparing the written tree from read_tree. The layout cases check that a single common
 * top folder is left out, that unsafe names are skipped and nothing lands outside the target, and
 * that folders appear only when a file needs them. Other tests cover overwriting, execute
 * permission for .exe files, Zip64 and leading data, and name encodings. The failure cases pin the
 * error kind, the exact message, and which files stay written when extraction stops partway.
 */
#include "install/archive_extraction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "zip_fixtures.h"

namespace quorvin {
namespace {

using test::read_tree;
using test::TempDir;
using test::ZipBuilder;
using Tree = std::map<std::string, std::string>;

struct LayoutCase {
  const char* label;
  std::vector<const char*> names;  // stored entries; the content of each is its own name
  // Each expected key is a path relative to the target, and its value is the stored entry name.
  // The output therefore shows which entry produced each file.
  Tree expected;
};

std::vector<LayoutCase> layout_cases() {
  // The top folder is left out only when every entry shares exactly one folder, compared
  // case-sensitively. A lone top-level file writes nothing. Names that are absolute, carry a
  // drive, start with backslashes or climb out through ".." are skipped, while "a/../b.dll" stays
  // inside and is written as "b.dll". The check for climbing out applies after the top folder is
  // removed, so "Client/../outside.dll" is refused.
  return {
      {"TopFolderIsLeftOut",
       {"Client/connect.exe", "Client/game1127.dll", "Client/data/x.mpk"},
       {{"connect.exe", "Client/connect.exe"},
        {"game1127.dll", "Client/game1127.dll"},
        {"data/x.mpk", "Client/data/x.mpk"}}},
      {"TopFolderWithItsOwnEntry",
       {"Client/", "Client/connect.exe", "Client/data/", "Client/data/x.mpk"},
       {{"connect.exe", "Client/connect.exe"}, {"data/x.mpk", "Client/data/x.mpk"}}},
      {"BackslashNames",
       {"Client\\connect.exe", "Client\\data\\x.mpk"},
       {{"connect.exe", "Client\\connect.exe"}, {"data/x.mpk", "Client\\data\\x.mpk"}}},
      {"FilesAtTheTop",
       {"connect.exe", "game1127.dll"},
       {{"connect.exe", "connect.exe"}, {"game1127.dll", "game1127.dll"}}},
      {"TwoTopFoldersStay", {"A/x.dll", "B/y.dll"}, {{"A/x.dll", "A/x.dll"}, {"B/y.dll", "B/y.dll"}}},
      {"TopFoldersDifferingInCaseStay",
       {"Client/a.dll", "client/b.dll"},
       {{"Client/a.dll", "Client/a.dll"}, {"client/b.dll", "client/b.dll"}}},
      {"OnlyOneFileAtTheTopWritesNothing", {"connect.exe"}, {}},
      {"HostileNamesAreSkipped",
       {"../evil.dll", "C:\\x.dll", "\\x.dll", "/etc/x.dll", "c:y.dll", "\\\\server\\share\\z.dll",
        "a/../../b.dll", "game.dll", "a/../b.dll", "sub/./c.dll"},
       {{"game.dll", "game.dll"}, {"b.dll", "a/../b.dll"}, {"sub/c.dll", "sub/./c.dll"}}},
      // Leaving out the common top folder must not let "Client/../x" climb out of the target.
      {"TopFolderRemovalCannotClimbOut",
       {"Client/connect.exe", "Client/../outside.dll", "Client/sub/../inside.dll"},
       {{"connect.exe", "Client/connect.exe"}, {"inside.dll", "Client/sub/../inside.dll"}}},
      {"EmptyFoldersAreNotCreated",
       {"Game/empty/", "Game/connect.exe", "Other/"},
       {{"Game/connect.exe", "Game/connect.exe"}}},
  };
}

class ExtractionLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ExtractionLayout, WritesTheExpectedFiles) {
  TempDir dir;
  ZipBuilder zip;
  // Each entry's content equals its own name, which is what the expected trees rely on.
  for (const char* name : GetParam().names) zip.stored(name, name);
  zip.write(dir / "client.zip");
  // "target/inner" does not exist beforehand, so extraction must create the missing parent folders
  // itself.
  Status extracted = extract_client_archive(dir / "client.zip", dir / "target/inner");
  ASSERT_TRUE(extracted.ok()) << extracted.error().message();
  EXPECT_EQ(read_tree(dir / "target/inner"), GetParam().expected);
  // Nothing lands beside the target.
  Tree around = read_tree(dir.path());
  // Every file under the scratch folder must be the archive or lie inside the target, which
  // catches any escape through names.
  for (const auto& [path, content] : around) {
    EXPECT_TRUE(path == "client.zip" || path.rfind("target/inner/", 0) == 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionLayout, ::testing::ValuesIn(layout_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// An archive holding only folder entries must not create the target or any of its parents.
TEST(Extraction, TargetComesIntoBeingOnlyWithAFile) {
  TempDir dir;
  ZipBuilder folders_only;
  folders_only.stored("Client/", "");
  folders_only.stored("Client/data/", "");
  folders_only.write(dir / "folders.zip");
  ASSERT_TRUE(extract_client_archive(dir / "folders.zip", dir / "a/b").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));

  ZipBuilder one;
  one.stored("Client/connect.exe", "x");
  one.write(dir / "one.zip");
  ASSERT_TRUE(extract_client_archive(dir / "one.zip", dir / "a/b").ok());
  // With one real file, both missing levels "a" and "b" are created.
  EXPECT_EQ(read_tree(dir / "a/b"), (Tree{{"connect.exe", "x"}}));
}

TEST(Extraction, EmptyTargetIsTheCurrentFolder) {
  TempDir dir;
  ZipBuilder zip;
  zip.stored("connect.exe", "x");
  zip.stored("data/x.mpk", "y");
  zip.write(dir / "client.zip");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directories(dir / "cwd");
  std::filesystem::current_path(dir / "cwd");
  Status extracted = extract_client_archive(dir / "client.zip", "");
  // The working folder is restored before the assertion, so a failure cannot leave later tests in
  // the scratch folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(extracted.ok()) << extracted.error().message();
  EXPECT_EQ(read_tree(dir / "cwd"), (Tree{{"connect.exe", "x"}, {"data/x.mpk", "y"}}));
}

// The longer old content must be fully replaced, not overwritten in place, and files not in the
// archive stay.
TEST(Extraction, OverwritesFilesOfTheArchiveAndLeavesOthers) {
  TempDir dir;
  test::write_file(dir / "target/connect.exe", "old content that is longer");
  test::write_file(dir / "target/user.dat", "mine");
  ZipBuilder zip;
  zip.deflated("Client/connect.exe", "new");
  zip.write(dir / "client.zip");
  ASSERT_TRUE(extract_client_archive(dir / "client.zip", dir / "target").ok());
  EXPECT_EQ(read_tree(dir / "target"), (Tree{{"connect.exe", "new"}, {"user.dat", "mine"}}));
}

// The old file starts with mode 0644 and must gain execute permission when replaced. The
// upper-case ".EXE" shows the extension is matched regardless of case.
TEST(Extraction, WindowsProgramsCanBeRunAndOtherFilesNot) {
  TempDir dir;
  test::write_file(dir / "target/connect.exe", "old");
  std::filesystem::permissions(dir / "target/connect.exe", std::filesystem::perms(0644));
  ZipBuilder zip;
  zip.deflated("Client/connect.exe", "new");
  zip.stored("Client/TOOLS/PATCH.EXE", "p");
  zip.stored("Client/game1127.dll", "g");
  zip.write(dir / "client.zip");
  ASSERT_TRUE(extract_client_archive(dir / "client.zip", dir / "target").ok());
  // This checks the real permission bits through access(), not just the mode recorded in the
  // archive.
  auto runnable = [&](const char* name) { return ::access((dir / "target" / name).c_str(), X_OK) == 0; };
  EXPECT_TRUE(runnable("connect.exe"));  // also when an existing file is replaced
  EXPECT_TRUE(runnable("TOOLS/PATCH.EXE"));
  EXPECT_FALSE(runnable("game1127.dll"));
}

// Runs four combinations: classic or Zip64 records, each with and without 5000 bytes of leading
// data. Entry offsets therefore have to be found relative to where the archive actually starts.
TEST(Extraction, Zip64DirectoryAndDataInFront) {
  for (bool zip64 : {false, true}) {
    for (const std::string& prefix : {std::string(), std::string(5000, 'S')}) {
      SCOPED_TRACE(std::string(zip64 ? "Zip64" : "classic") + (prefix.empty() ? "" : " + stub"));
      TempDir dir;
      ZipBuilder zip;
      zip.zip64 = zip64;
      zip.prefix = prefix;
      zip.deflated("Client/connect.exe", "connect");
      zip.zstandard("Client/data/x.mpk", std::string(70000, 'x'));
      zip.write(dir / "client.zip");
      Status extracted = extract_client_archive(dir / "client.zip", dir / "out");
      ASSERT_TRUE(extracted.ok()) << extracted.error().message();
      EXPECT_EQ(read_tree(dir / "out"),
                (Tree{{"connect.exe", "connect"}, {"data/x.mpk", std::string(70000, 'x')}}));
    }
  }
}

// An archive whose last directory entry has a comment ending in what reads as a Zip64 locator,
// right before the end record. `record_offset` is where that locator points.
std::string archive_with_stray_locator(std::uint64_t record_offset) {
  // The comment attached to the last directory entry ends just before the end record, which is
  // where a reader looks for a Zip64 locator.
  ZipBuilder zip;
  zip.deflated("Client/connect.exe", "connect");
  zip.stored("Client/game1127.dll", "game").comment =
      "built by hand " + ZipBuilder::zip64_locator(record_offset);
  return zip.bytes();
}

// The end record's values all fit without Zip64, so the locator must be ignored wherever it
// points.
TEST(Extraction, StrayZip64LocatorIsIgnoredWhenTheEndRecordNeedsNone) {
  // The locator points past the end, at the first local header, and inside the second entry.
  for (std::uint64_t record_offset : {std::uint64_t{0x5A5A5A5A5A5A5A5A}, std::uint64_t{0},
                                      std::uint64_t{90}}) {
    SCOPED_TRACE(record_offset);
    TempDir dir;
    test::write_file(dir / "client.zip", archive_with_stray_locator(record_offset));
    Status extracted = extract_client_archive(dir / "client.zip", dir / "out");
    ASSERT_TRUE(extracted.ok()) << extracted.error().message();
    EXPECT_EQ(read_tree(dir / "out"), (Tree{{"connect.exe", "connect"}, {"game1127.dll", "game"}}));
  }
}

TEST(Extraction, StrayZip64LocatorBeforeASaturatedEndRecordIsRefused) {
  // Each field of the end record that can say "see the Zip64 record": its place and width.
  const std::pair<int, int> fields[] = {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}};
  // Each field of the end record (disk numbers, entry counts, directory size and directory offset)
  // is saturated in turn. Any one of them makes the reader follow the locator, which points past
  // the end, so extraction fails before the target is created.
  for (const auto& [at, width] : fields) {
    SCOPED_TRACE(at);
    TempDir dir;
    std::string bytes = archive_with_stray_locator(0x5A5A5A5A5A5A5A5A);
    // 22 bytes is the length of an end record with an empty comment, so this is where that record
    // begins.
    const std::size_t end_record = bytes.size() - 22;  // the end record has no comment
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(end_record) + at, width, '\xFF');
    test::write_file(dir / "client.zip", bytes);
    Status extracted = extract_client_archive(dir / "client.zip", dir / "out");
    ASSERT_FALSE(extracted.ok());
    EXPECT_EQ(extracted.error().kind(), LauncherError::Kind::Zip);
    EXPECT_EQ(extracted.error().message(),
              "invalid Zip archive: Could not find Zip64 central directory end");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  }
}

// The top folder "A" is left out. Names without the UTF-8 flag are read as code page 437 unless a
// Unicode path extra field supplies the name. With the flag set (0x0800), the raw name is used and
// the extra field is ignored.
TEST(Extraction, NameEncodings) {
  TempDir dir;
  ZipBuilder zip;
  zip.stored("A/caf\x82.txt", "cp437");                  // 0x82 is é in code page 437
  zip.stored("A/\xC3\xBC" "ber.txt", "utf8").flags = 0x0800;  // flagged UTF-8: über
  auto& unicode = zip.stored("A/plain.txt", "extra");
  unicode.extra = ZipBuilder::unicode_path_extra("A/plain.txt", "A/\xE2\x82\xAC.txt");  // €
  auto& flagged = zip.stored("A/flag\xE2\x9C\x93.txt", "flag wins");  // ✓, UTF-8 flagged
  flagged.flags = 0x0800;
  flagged.extra = ZipBuilder::unicode_path_extra("A/flag\xE2\x9C\x93.txt", "A/ignored.txt");
  zip.write(dir / "names.zip");
  ASSERT_TRUE(extract_client_archive(dir / "names.zip", dir / "out").ok());
  EXPECT_EQ(read_tree(dir / "out"), (Tree{{"caf\xC3\xA9.txt", "cp437"},
                                          {"\xC3\xBC" "ber.txt", "utf8"},
                                          {"\xE2\x82\xAC.txt", "extra"},
                                          {"flag\xE2\x9C\x93.txt", "flag wins"}}));
}

struct FailureCase {
  const char* label;
  // The function writes the archive for this case at the given path.
  std::function<void(const std::filesystem::path& archive)> make;
  LauncherError::Kind kind;
  std::string text;
  // This also covers partially written files, such as the empty "B/two.txt" left by broken deflate
  // data.
  Tree written;  // what stays in the target
};

// Two top folders keep both names whole. The deflated entry gives the damage cases real compressed
// data.
std::string small_valid_zip() {
  ZipBuilder zip;
  zip.stored("A/one.txt", "one");
  zip.deflated("B/two.txt", std::string(5000, 'b'));
  return zip.bytes();
}

std::vector<FailureCase> failure_cases() {
  return {
      {"NotAZip",
       [](const auto& p) { test::write_file(p, "this is no archive at all"); },
       LauncherError::Kind::Zip, "invalid Zip archive: Could not find central directory end", {}},
      {"EmptyFile", [](const auto& p) { test::write_file(p, ""); }, LauncherError::Kind::Zip,
       "invalid Zip archive: Could not find central directory end", {}},
      {"Truncated",
       [](const auto& p) {
         // Removing 30 bytes takes away the 22-byte end record and 8 bytes of the directory, so no
         // end record is found.
         std::string bytes = small_valid_zip();
         test::write_file(p, bytes.substr(0, bytes.size() - 30));
       },
       LauncherError::Kind::Zip, "invalid Zip archive: Could not find central directory end", {}},
      {"DamagedDirectoryRecord",
       [](const auto& p) {
         std::string bytes = small_valid_zip();
         // Breaking the signature of the first directory header makes the directory unreadable,
         // and nothing is written.
         bytes[bytes.find("PK\x01\x02")] = 'X';
         test::write_file(p, bytes);
       },
       LauncherError::Kind::Zip, "invalid Zip archive: Invalid Central Directory header", {}},
      {"LocalHeaderBeyondTheEnd",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         std::string bytes = zip.bytes();
         // Point the entry's local header past the end of the file.
         std::size_t record = bytes.find("PK\x01\x02");
         // Byte 44 is the third byte of the little-endian local header offset stored at 42.
         // Setting it to 0x7F adds 0x7F0000 to the offset, well past the end, which surfaces as a
         // plain i/o error.
         bytes[record + 44] = '\x7F';
         test::write_file(p, bytes);
       },
       LauncherError::Kind::Zip, "i/o error", {}},
      {"UnicodePathChecksumMismatch",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one").extra =
             ZipBuilder::unicode_path_extra("A/one.txt", "A/uno.txt", 1);
         zip.write(p);
       },
       LauncherError::Kind::Zip, "invalid Zip archive: CRC32 checksum failed on Unicode extra field",
       {}},
      {"UnknownMethod",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         // Method 6 is not supported, and this is detected before any file is written.
         zip.add("B/imploded.txt", "x", 6, "x");
         zip.write(p);
       },
       LauncherError::Kind::Zip, "unsupported Zip archive: Compression method not supported", {}},
      {"TraditionalEncryptionFlag",
       [](const auto& p) {
         ZipBuilder zip;
         // Bit 0 of the flags marks encryption, which is refused up front when seen in the first
         // pass.
         zip.stored("A/one.txt", "one").flags = 0x0001;
         zip.write(p);
       },
       LauncherError::Kind::Zip, "unsupported Zip archive: Password required to decrypt file", {}},
      // The first pass stops at the second top folder, so the encrypted entry behind it is
      // met only while writing: what came before it stays.
      {"EncryptedEntryMetWhileWriting",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         zip.stored("B/two.txt", "two");
         zip.add("C/secret.txt", "s", 99, "s").flags = 0x0001;
         zip.write(p);
       },
       LauncherError::Kind::Zip, "unsupported Zip archive: Password required to decrypt file",
       {{"A/one.txt", "one"}, {"B/two.txt", "two"}}},
      {"ChecksumMismatch",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         // Flipping one checksum bit lets B's data be written in full before the mismatch is
         // found. C is never written, so extraction stops at the first failing entry.
         zip.stored("B/two.txt", "two").crc ^= 1;
         zip.stored("C/three.txt", "three");
         zip.write(p);
       },
       LauncherError::Kind::Io, "Invalid checksum", {{"A/one.txt", "one"}, {"B/two.txt", "two"}}},
      {"DamagedDeflateData",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         auto& damaged = zip.deflated("B/two.txt", std::string(5000, 'b'));
         damaged.data[0] = '\xFF';  // block type 3 does not exist
         zip.write(p);
       },
       LauncherError::Kind::Io, "corrupt deflate stream", {{"A/one.txt", "one"}, {"B/two.txt", ""}}},
      // A code that leaves part of its code space unused, which no encoder writes.
      {"IncompleteHuffmanCodeInDeflate64Entry",
       [](const auto& p) {
         // Method 9 entry, whose dynamic block gives only two symbols a length of 2. This uses
         // half of the code space, which the decoder must reject.
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         test::DynamicBlock block;
         block.literal_lengths['b'] = 2;
         block.literal_lengths[256] = 2;
         block.codes = {{false, 'b'}};
         zip.add("B/two.txt", "b", 9, block.bytes());
         zip.stored("C/three.txt", "three");
         zip.write(p);
       },
       LauncherError::Kind::Io, "invalid literal/lengths set", {{"A/one.txt", "one"}, {"B/two.txt", ""}}},
      {"EntryDataCutOff",
       [](const auto& p) {
         ZipBuilder zip;
         zip.stored("A/one.txt", "one");
         // The last 4 bytes are cut from a large Zstandard stream, so the file is partly written
         // before the stream runs out.
         auto& cut = zip.zstandard("B/two.txt", std::string(100000, 'z') + "end");
         cut.data.resize(cut.data.size() - 4);
         zip.write(p);
       },
       LauncherError::Kind::Io, "unexpected end of Zstandard stream", {{"A/one.txt", "one"}}},
  };
}

class ExtractionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExtractionFailure, ReportsTheReaderTextAndKeepsWhatWasWritten) {
  const FailureCase& failure = GetParam();
  TempDir dir;
  failure.make(dir / "client.zip");
  Status extracted = extract_client_archive(dir / "client.zip", dir / "target");
  ASSERT_FALSE(extracted.ok());
  EXPECT_EQ(extracted.error().kind(), failure.kind);
  EXPECT_EQ(extracted.error().message(), failure.text);
  Tree written = read_tree(dir / "target");
  // Only the cut-off file's presence is checked, because how much of it was decoded before the
  // data ended is not fixed.
  if (failure.label == std::string("EntryDataCutOff")) {
    // The cut-off file holds whatever came out before the data ended.
    ASSERT_EQ(written.count("B/two.txt"), 1u);
    written.erase("B/two.txt");
  }
  EXPECT_EQ(written, failure.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionFailure, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Real archives from the external 7zz tool cover both ZipCrypto and AES encryption. Both must be
// refused before the target is created.
TEST(ExtractionErrors, EncryptedArchivesFromSevenZip) {
  TempDir dir;
  test::write_file(dir / "src/Client/connect.exe", "secret client");
  for (const char* kind : {"-mem=ZipCrypto", "-mem=AES256"}) {
    SCOPED_TRACE(kind);
    // kind + 5 skips the "-mem=" prefix, naming the archive after the method.
    const auto archive = dir / (std::string(kind + 5) + ".zip");
    ASSERT_TRUE(test::run_7zz(dir / "src", {"a", "-tzip", "-pSecret", kind, archive.string(),
                                            "Client"}));
    Status extracted = extract_client_archive(archive, dir / "target");
    ASSERT_FALSE(extracted.ok());
    EXPECT_EQ(extracted.error().kind(), LauncherError::Kind::Zip);
    EXPECT_EQ(extracted.error().message(),
              "unsupported Zip archive: Password required to decrypt file");
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
  }
}

TEST(ExtractionErrors, FileSystemErrors) {
  TempDir dir;
  ZipBuilder zip;
  zip.stored("Client/connect.exe", "x");
  zip.stored("Client/data/a.mpk", "y");
  zip.write(dir / "client.zip");

  // File system errors carry the operating system's message and error number.
  Status missing = extract_client_archive(dir / "absent.zip", dir / "target");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");

  // A target that is a file cannot take the files.
  test::write_file(dir / "file-target", "in the way");
  // A target that is a regular file fails when extraction tries to use it as a folder.
  Status into_file = extract_client_archive(dir / "client.zip", dir / "file-target");
  ASSERT_FALSE(into_file.ok());
  EXPECT_EQ(into_file.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(into_file.error().message(), "Not a directory (os error 20)");

  // A folder where a file of the archive belongs.
  std::filesystem::create_directories(dir / "blocked/connect.exe");
  Status blocked = extract_client_archive(dir / "client.zip", dir / "blocked");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(blocked.error().message(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace quorvin
