/*
 * Tests the on-disk loaders for the server config and the client manifest. A missing file, a
 * missing folder, or a file holding only white space and leading byte-order marks yields the
 * built-in document. Present text is read after its leading marks are skipped and it is trimmed.
 * Parse failures become User errors prefixed with the file path, and unreadable files become Io
 * errors carrying only the system message. Also checks is_nonempty_file against links, folders and
 * empty files.
 */
#include "config/document_loaders.h"

#include <gtest/gtest.h>

#include "../support/scratch.h"
#include "config/document_file.h"

namespace quorvin {
namespace {

using quorvin::testing::read_file;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// The fixture works in a fresh temporary folder, and neither document exists until a test writes
// it.
class DocumentLoadersTest : public ::testing::Test {
 protected:
  std::filesystem::path server_path() const { return dir_ / "quorvin-server.json"; }
  LauncherPaths manifest_paths() const {
    LauncherPaths paths;
    paths.manifest_path = dir_ / "client-manifest.json";
    return paths;
  }
  // Builds the expected User error text: a fixed prefix, the path, then the reader's own message.
  std::string not_readable(const std::filesystem::path& path, const std::string& reader_text) {
    return "Could not read JSON config " + path.string() + ": " + reader_text;
  }
  TempDir dir_;
};

TEST_F(DocumentLoadersTest, MissingOrBlankFilesGiveTheBuiltInDocuments) {
  auto missing_server = load_server_config(server_path());
  ASSERT_TRUE(missing_server.ok());
  EXPECT_EQ(*missing_server, default_server_config());
  auto missing_manifest = load_client_manifest(manifest_paths());
  ASSERT_TRUE(missing_manifest.ok());
  EXPECT_EQ(*missing_manifest, default_client_manifest());
  // A missing folder on the way is no error either.
  EXPECT_TRUE(load_server_config(dir_ / "no" / "such" / "quorvin-server.json").ok());

  // Blank here includes several leading marks, so marks are skipped and the text is trimmed before
  // emptiness is judged. A blank manifest gives the full built-in manifest with its rules page,
  // unlike a present {}.
  for (const std::string blank : {"", "   \n\t", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF \r\n"}) {
    write_file(server_path(), blank);
    write_file(manifest_paths().manifest_path, blank);
    auto server = load_server_config(server_path());
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(*server, default_server_config());
    auto manifest = load_client_manifest(manifest_paths());
    ASSERT_TRUE(manifest.ok());
    EXPECT_EQ(*manifest, default_client_manifest()) << "the built-in manifest, with its rules page";
  }
}

TEST_F(DocumentLoadersTest, PresentDocumentsAreReadAfterTheirByteOrderMarks) {
  // Two marks and a space are skipped before the object. A port of 0 is accepted, and name, which
  // is absent, keeps its default.
  write_file(server_path(), "\xEF\xBB\xBF\xEF\xBB\xBF {\"host\": \"10.0.0.5\", \"tcpPort\": 0}\n");
  auto server = load_server_config(server_path());
  ASSERT_TRUE(server.ok()) << server.error().message();
  EXPECT_EQ(server->host, "10.0.0.5");
  EXPECT_EQ(server->tcp_port, 0);
  EXPECT_EQ(server->name, "Quorvin");

  write_file(manifest_paths().manifest_path, "{}");
  auto manifest = load_client_manifest(manifest_paths());
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->rules_url, "") << "a present document leaves the rules page out";
  EXPECT_EQ(manifest->client_name, "Quorvin DAoC Client");
}

TEST_F(DocumentLoadersTest, UnparsableDocumentsNameTheFile) {
  std::string deep_array;
  for (int i = 0; i < 127; ++i) deep_array += "[";
  for (int i = 0; i < 127; ++i) deep_array += "]";
  struct Case {
    std::string file;
    std::string reader_text;  // empty: reads
  };
  // A mark after a space is not skipped, so the reader fails at column 1. For nesting, one object
  // plus 127 arrays fails at the 127th bracket, column 133, while one array fewer reads.
  const Case cases[] = {
      {" \xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{\"host\": \"a\", \"host\": \"b\"}", "duplicate field `host` at line 1 column 20"},
      {"{\"x\": " + deep_array + "}", "recursion limit exceeded at line 1 column 133"},
      {"{\"x\": " + deep_array.substr(1, 252) + "}", ""},
      // A short \u escape is measured against the trimmed text, not the file's trailing blanks.
      {"{\"host\": \"\\uA\"}\n\n", "EOF while parsing a string at line 1 column 15"},
  };
  for (const auto& c : cases) {
    write_file(server_path(), c.file);
    auto server = load_server_config(server_path());
    // An empty reader_text marks a case that must load.
    if (c.reader_text.empty()) {
      EXPECT_TRUE(server.ok()) << c.file;
      continue;
    }
    ASSERT_FALSE(server.ok()) << c.file;
    // Every parse failure is a User error, and the file keeps the bytes as written.
    EXPECT_EQ(server.error().kind(), LauncherError::Kind::User);
    EXPECT_EQ(server.error().message(), not_readable(server_path(), c.reader_text));
    EXPECT_EQ(read_file(server_path()), c.file) << "reading changed the file";
  }

  // The manifest loader reports a wrong value type the same way, under its own path.
  write_file(manifest_paths().manifest_path, "{\"clientName\": 5}");
  auto manifest = load_client_manifest(manifest_paths());
  ASSERT_FALSE(manifest.ok());
  EXPECT_EQ(manifest.error().message(),
            not_readable(manifest_paths().manifest_path,
                         "invalid type: integer `5`, expected a string at line 1 column 16"));
}

TEST_F(DocumentLoadersTest, UnreadableFilesAreIoErrors) {
  // A folder at the file's path cannot be read as a file, so the result is an Io error whose
  // message is the system text alone.
  std::filesystem::create_directory(server_path());
  auto folder = load_server_config(server_path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(folder.error().message(), "Is a directory (os error 21)");

  // Bytes that are not UTF-8, here a UTF-16 mark and text, fail as an Io error rather than as a
  // parse error.
  write_file(manifest_paths().manifest_path, std::string("\xFF\xFE{\0}\0", 6));
  auto utf16 = load_client_manifest(manifest_paths());
  ASSERT_FALSE(utf16.ok());
  EXPECT_EQ(utf16.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(utf16.error().message(), "stream did not contain valid UTF-8");
}

// Links are followed: a link to a filled file counts, and a dangling link does not. Folders, empty
// files and missing paths never count.
TEST(IsNonemptyFile, OnlyExistingFilesWithContentCount) {
  TempDir dir;
  write_file(dir / "full", "x");
  write_file(dir / "empty", "");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "full", dir / "link");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_TRUE(is_nonempty_file(dir / "full"));
  EXPECT_TRUE(is_nonempty_file(dir / "link"));
  EXPECT_FALSE(is_nonempty_file(dir / "empty"));
  EXPECT_FALSE(is_nonempty_file(dir / "folder"));
  EXPECT_FALSE(is_nonempty_file(dir / "dangling"));
  EXPECT_FALSE(is_nonempty_file(dir / "missing"));
}

}  // namespace
}  // namespace quorvin
