/*
 * Tests create_private_folder. A missing folder is created with any missing parents and mode 0700,
 * and an existing folder of the current user is tightened to 0700. Links, plain files and folders
 * owned by another user are refused, and a link's target is left untouched. mode_of reads the
 * permission bits that every check compares against.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/scratch.h"

namespace quorvin::platform {
namespace {

namespace fs = std::filesystem;

// lstat does not follow links, so a link is judged by itself and not by its target. The mask keeps
// the permission, setuid, setgid and sticky bits and drops the file type. The lstat result is not
// checked; on failure the zeroed struct gives mode 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(PrivateFolder, IsCreatedOrTakenForTheUserOnly) {
  quorvin::testing::TempDir dir;
  // Neither tmp nor QuorvinLauncher exists yet, so this also checks that missing parents are
  // created.
  const fs::path fresh = dir.path() / "tmp" / "QuorvinLauncher";
  ASSERT_TRUE(create_private_folder(fresh).ok());
  EXPECT_TRUE(fs::is_directory(fresh));
  EXPECT_EQ(mode_of(fresh), 0700);

  const fs::path open_folder = dir.path() / "open";
  // The folder is made open to everyone first, so the later 0700 shows that an existing folder is
  // tightened and not only accepted.
  fs::create_directory(open_folder);
  ::chmod(open_folder.c_str(), 0777);
  ASSERT_TRUE(create_private_folder(open_folder).ok());
  EXPECT_EQ(mode_of(open_folder), 0700);
}

TEST(PrivateFolder, SomethingElseInItsPlaceIsRefused) {
  quorvin::testing::TempDir dir;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  fs::create_directory_symlink(elsewhere, dir.path() / "link");
  quorvin::testing::write_file(dir.path() / "file", "x");

  // A link to a directory is refused as an Io error, and the message names the path that was asked
  // for.
  Status link = create_private_folder(dir.path() / "link");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(link.error().message(), "The folder " + (dir.path() / "link").string() +
                                        " is not a folder of the current user; nothing is "
                                        "written there.");
  Status file = create_private_folder(dir.path() / "file");
  ASSERT_FALSE(file.ok());
  // For a plain file the error is the operating system's own ENOTDIR text, not the custom message
  // used for the link.
  EXPECT_EQ(file.error().message(), "Not a directory (os error 20)");
  EXPECT_EQ(mode_of(elsewhere), 0755);  // the link's target is left as it was
}

TEST(PrivateFolder, AFolderOfAnotherUserIsRefused) {
  // Handing a folder to another uid with chown needs root, so without it the test is skipped
  // instead of failing.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  quorvin::testing::TempDir dir;
  const fs::path theirs = dir.path() / "theirs";
  fs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  Status made = create_private_folder(theirs);
  ASSERT_FALSE(made.ok());
  EXPECT_NE(made.error().message().find("is not a folder of the current user"), std::string::npos);
}

}  // namespace
}  // namespace quorvin::platform
