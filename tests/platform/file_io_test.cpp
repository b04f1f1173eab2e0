#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/child_process.h"
#include "support/scratch.h"
#include "support/status_text.h"

namespace quorvin::platform {
namespace {

namespace fs = std::filesystem;
using namespace quorvin::testing;

mode_t permissions_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SaveFileWhole, CreatesAMissingFileAndReplacesAnExistingOneKeepingItsPermissions) {
  TempDir dir;
  ASSERT_TRUE(save_file_whole(dir / "new.dat", "fresh\n").ok());
  EXPECT_EQ(read_file(dir / "new.dat"), "fresh\n");

  write_file(dir / "old.dat", "a much longer old content\n");
  ::chmod((dir / "old.dat").c_str(), 0640);
  ASSERT_TRUE(save_file_whole(dir / "old.dat", "short\n").ok());
  EXPECT_EQ(read_file(dir / "old.dat"), "short\n");
  EXPECT_EQ(permissions_of(dir / "old.dat"), 0640u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(SaveFileWhole, WritesThroughALinkAndKeepsTheLink) {
  TempDir dir;
  write_file(dir / "real/user.dat", "old\n");
  fs::create_directories(dir / "client");
  fs::create_symlink(dir / "real/user.dat", dir / "client/user.dat");
  ASSERT_TRUE(save_file_whole(dir / "client/user.dat", "new\n").ok());
  EXPECT_TRUE(fs::is_symlink(dir / "client/user.dat"));
  EXPECT_EQ(read_file(dir / "real/user.dat"), "new\n");
}

TEST(SaveFileWhole, FailuresLeaveTheOldContentWhole) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);  // reachable by the unprivileged child
  fs::create_directories(dir / "folder.dat");
  EXPECT_EQ(outcome(save_file_whole(dir / "folder.dat", "x")), "Is a directory (os error 21)");
  EXPECT_EQ(outcome(save_file_whole(dir / "missing/user.dat", "x")),
            "No such file or directory (os error 2)");

  write_file(dir / "locked.dat", "keep me\n");
  ::chmod((dir / "locked.dat").c_str(), 0444);
  EXPECT_EQ(run_in_child([&] { return outcome(save_file_whole(dir / "locked.dat", "x")); },
                         ChildLimits::as_nobody()),
            "Permission denied (os error 13)");
  EXPECT_EQ(read_file(dir / "locked.dat"), "keep me\n");

  // A write that stops midway (here at the file size limit) keeps the old file.
  write_file(dir / "big.dat", "old\n");
  EXPECT_EQ(run_in_child([&] { return outcome(save_file_whole(dir / "big.dat", std::string(4096, 'x'))); },
                         ChildLimits::with_file_size_limit(1024)),
            "File too large (os error 27)");
  EXPECT_EQ(read_file(dir / "big.dat"), "old\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(ReadFileBytesIfPresent, GivesNothingForAMissingFileAndTheErrorForAFolder) {
  TempDir dir;
  auto missing = read_file_bytes_if_present(dir / "absent");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  auto in_missing_folder = read_file_bytes_if_present(dir / "absent/file");
  ASSERT_TRUE(in_missing_folder.ok());
  EXPECT_FALSE(in_missing_folder->has_value());

  write_file(dir / "present", std::string("a\0b", 3));
  auto present = read_file_bytes_if_present(dir / "present");
  ASSERT_TRUE(present.ok());
  EXPECT_EQ(present->value(), std::string("a\0b", 3));

  auto folder = read_file_bytes_if_present(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace quorvin::platform
