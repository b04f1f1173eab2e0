/*
 * Checks that protect_user_data seals a value and that unprotect_user_data opens it again, against
 * two key stores. Without a session bus, KeyFileStore points the user folders into a scratch
 * folder, and the key becomes a file made there on first use. Those tests check the file's
 * permissions and size, and that a wrong key, a damaged value or a damaged key file fails. They
 * also check that concurrent first uses agree on one key. The Secret Service test starts a private
 * D-Bus session with a keyring daemon and reruns this binary inside it, filtered to InsideSession,
 * which checks that the key goes to the keyring and no key file is written.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "../support/scratch.h"
#include "platform/file_io.h"
#include "platform/secret_service_key.h"
#include "platform/user_key_file.h"

namespace quorvin::platform {
namespace {

using quorvin::testing::ScopedEnv;
using quorvin::testing::TempDir;

// Without a session bus the key lives in the key file of the given folder.
class KeyFileStore : public ::testing::Test {
 protected:
  // isolate_user_folders runs before every test, so each test starts from a scratch folder that
  // holds no key file yet.
  void SetUp() override { quorvin::testing::isolate_user_folders(env_, dir_ / "data"); }
  ScopedEnv env_;
  TempDir dir_;
};

TEST_F(KeyFileStore, SealsAndOpensWithAPrivateKeyFileMadeOnFirstUse) {
  const std::string secret = "hunter2 \xC3\xA9";
  // The key file is only used when no Secret Service answers, so the test stops here if one is
  // running.
  ASSERT_FALSE(secret_service_running());
  auto key_path = dir_.path() / kUserKeyFileName;
  ASSERT_FALSE(std::filesystem::exists(key_path));

  auto sealed = protect_user_data(secret, dir_.path());
  ASSERT_TRUE(sealed.ok()) << sealed.error().message();
  // The sealed bytes must not hold the plain value anywhere.
  EXPECT_EQ(sealed->find(secret), std::string::npos);

  struct stat info {};
  ASSERT_EQ(::stat(key_path.c_str(), &info), 0);
  // Only the owner may read or write the key file, and it holds exactly 32 bytes.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  // Nothing but the key file is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);

  EXPECT_EQ(unprotect_user_data(*sealed, dir_.path()), secret);

  // The same key seals again: the same value gives the same bytes, another value other bytes
  // and another nonce.
  auto again = protect_user_data(secret, dir_.path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *sealed);
  auto other = protect_user_data("another", dir_.path());
  ASSERT_TRUE(other.ok());
  // Only the first 24 bytes are compared, the part that must differ between two values sealed with
  // one key.
  EXPECT_NE(other->substr(0, 24), sealed->substr(0, 24));
  EXPECT_EQ(unprotect_user_data(*other, dir_.path()), "another");
}

TEST_F(KeyFileStore, ValueOfAnotherKeyOrDamagedDoesNotOpen) {
  auto sealed = protect_user_data("secret", dir_.path());
  ASSERT_TRUE(sealed.ok());

  TempDir other;
  EXPECT_EQ(unprotect_user_data(*sealed, other.path()), std::nullopt);  // no key there at all
  ASSERT_TRUE(protect_user_data("x", other.path()).ok());                 // another user's key
  EXPECT_EQ(unprotect_user_data(*sealed, other.path()), std::nullopt);

  std::string flipped = *sealed;
  // Flipping one bit of the last byte must make opening fail instead of giving altered text.
  flipped.back() ^= 0x01;
  EXPECT_EQ(unprotect_user_data(flipped, dir_.path()), std::nullopt);
  // A value cut to 20 bytes, and an empty value, give nullopt rather than any text.
  EXPECT_EQ(unprotect_user_data(sealed->substr(0, 20), dir_.path()), std::nullopt);
  EXPECT_EQ(unprotect_user_data("", dir_.path()), std::nullopt);
}

TEST_F(KeyFileStore, EmptyValueRoundTrips) {
  auto sealed = protect_user_data("", dir_.path());
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(unprotect_user_data(*sealed, dir_.path()), std::string());
}

TEST_F(KeyFileStore, DamagedKeyFileFailsSealingAndOpensNothing) {
  quorvin::testing::write_file(dir_.path() / kUserKeyFileName, "short");
  auto sealed = protect_user_data("secret", dir_.path());
  ASSERT_FALSE(sealed.ok());
  EXPECT_NE(sealed.error().message().find("does not hold a key"), std::string::npos);
  // Sealing fails and leaves the damaged file exactly as it was, neither replaced nor rewritten.
  EXPECT_EQ(quorvin::testing::read_file(dir_.path() / kUserKeyFileName), "short");
}

TEST_F(KeyFileStore, ConcurrentFirstUsesAgreeOnOneKey) {
  std::vector<std::string> sealed(8);
  std::vector<std::thread> threads;
  for (auto& slot : sealed) {
    threads.emplace_back([&slot, this] {
      auto result = protect_user_data("same", dir_.path());
      // A failed seal leaves its slot empty, and an empty value never opens, so a failure also
      // fails the check below.
      if (result.ok()) slot = *result;
    });
  }
  for (auto& t : threads) t.join();
  // Every value must open with the one key left on disk, which holds only if no thread overwrote a
  // key another thread had just made.
  for (const auto& value : sealed) EXPECT_EQ(unprotect_user_data(value, dir_.path()), "same");
}

// The Secret Service store runs inside a private session bus with a keyring daemon that this test
// starts; the checks themselves run in a child copy of this test binary inside that session.
constexpr const char* kInsideSessionVariable = "QUORVIN_TEST_INSIDE_KEYRING_SESSION";

bool on_path(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  // command -v runs through the shell, whose exit status is 0 only when the program is found.
  return std::system(command.c_str()) == 0;
}

TEST(SecretServiceStore, KeepsTheKeyInTheKeyringOfARunningSecretService) {
  if (!on_path("dbus-run-session") || !on_path("gnome-keyring-daemon") || !on_path("dbus-send")) {
    GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or dbus-send is not installed "
                    "(packages dbus and gnome-keyring); the Secret Service store is not tested";
  }
  TempDir dir;
  for (const char* sub : {"run", "data", "home", "keys"}) std::filesystem::create_directory(dir / sub);
  // The runtime folder is made reachable by its owner only.
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  // The child reruns this same binary, found through /proc/self/exe.
  auto self = std::filesystem::read_symlink("/proc/self/exe");

  // The script starts an unlocked keyring daemon with only its secrets component. It polls up to
  // 50 times, 0.1 seconds apart, until the bus has an owner of org.freedesktop.secrets. It then
  // runs the binary passed as $0 filtered to InsideSession, stops the daemon and exits with that
  // run's status.
  const std::string script =
      "printf quorvin-test | gnome-keyring-daemon --foreground --unlock --components=secrets "
      ">/dev/null 2>&1 & daemon=$!\n"
      "i=0; while [ $i -lt 50 ]; do\n"
      "  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null "
      "| grep -q true && break\n"
      "  i=$((i+1)); sleep 0.1\n"
      "done\n"
      "\"$0\" --gtest_filter=SecretServiceStore.InsideSession; status=$?\n"
      "kill $daemon; wait $daemon\n"
      "exit $status\n";
  // Removing DBUS_SESSION_BUS_ADDRESS and starting dbus-run-session keep the checks off the user's
  // own bus. HOME and the XDG folders point into the scratch folder, and the inside variable both
  // hands the key folder to the child and marks the child as inside the session.
  const std::string command =
      "env -u DBUS_SESSION_BUS_ADDRESS HOME='" + (dir / "home").string() + "' XDG_DATA_HOME='" +
      (dir / "data").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' " +
      kInsideSessionVariable + "='" + (dir / "keys").string() +
      "' dbus-run-session -- sh -c '" + script + "' '" + self.string() + "' >" +
      (dir / "log").string() + " 2>&1";
  int status = std::system(command.c_str());
  // A shell killed by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  std::string log = quorvin::testing::read_file(dir / "log");
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  // The checks ran inside the session rather than skipping.
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
  EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
  // The key went to the keyring, not to a key file.
  EXPECT_FALSE(std::filesystem::exists(dir / "keys" / kUserKeyFileName));
  // The keyring daemon wrote its keyring under the scratch XDG_DATA_HOME.
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "keyrings"));
}

TEST(SecretServiceStore, InsideSession) {
  const char* key_folder = std::getenv(kInsideSessionVariable);
  if (key_folder == nullptr) GTEST_SKIP() << "runs only inside the keyring session started above";
  ASSERT_TRUE(secret_service_running());
  // The fresh keyring holds no key before the first seal.
  ASSERT_EQ(lookup_secret_service_key(), std::nullopt);

  auto sealed = protect_user_data("from the keyring", key_folder);
  ASSERT_TRUE(sealed.ok()) << sealed.error().message();
  auto stored = lookup_secret_service_key();
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(key_folder) / kUserKeyFileName));
  EXPECT_EQ(unprotect_user_data(*sealed, key_folder), "from the keyring");

  // A second seal uses the same stored key.
  auto again = protect_user_data("second", key_folder);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(lookup_secret_service_key(), stored);
  EXPECT_EQ(unprotect_user_data(*again, key_folder), "second");
}

}  // namespace
}  // namespace quorvin::platform
