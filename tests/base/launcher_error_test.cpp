/*
 * Pins the two text forms of LauncherError. The display form is the bare message, and for an I/O
 * error it is the system message plus the os error code. The debug form names the kind and quotes
 * and escapes the message. Also checks ok() on Result and Status holding a value or an error.
 */
#include "base/launcher_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/result.h"

namespace quorvin {
namespace {

TEST(LauncherError, DisplayTextHasNoPrefix) {
  EXPECT_EQ(display_launcher_error(LauncherError::user("Enter a username first.")),
            "Enter a username first.");
  EXPECT_EQ(display_launcher_error(LauncherError::zip("invalid Zip archive: bad")),
            "invalid Zip archive: bad");
}

TEST(LauncherError, IoErrorShowsTheSystemMessageOnly) {
  auto error = LauncherError::io(std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(error.kind(), LauncherError::Kind::Io);
  EXPECT_EQ(display_launcher_error(error), "No such file or directory (os error 2)");
  EXPECT_EQ(debug_launcher_error(error),
            "Io(Os { code: 2, message: \"No such file or directory\" })");
}

TEST(LauncherError, DebugFormQuotesAndEscapesUserMessage) {
  EXPECT_EQ(debug_launcher_error(LauncherError::user("say \"hi\"\\\n")),
            "User(\"say \\\"hi\\\"\\\\\\n\")");
}

TEST(Result, HoldsValueOrError) {
  Result<int> good = 5;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  Result<int> bad = LauncherError::user("no");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "no");
  // A default-constructed Status counts as success.
  Status done;
  EXPECT_TRUE(done.ok());
  Status failed = LauncherError::other("x");
  EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace quorvin
