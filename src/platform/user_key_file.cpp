/*
 * Reads and creates the file that holds the per-user key, which must be exactly UserKey::kSize
 * bytes. read_user_key_file fills a key through repeated reads and refuses any file that is
 * shorter or longer. obtain_user_key_file calls it first and makes and writes a random key only
 * when there is no file. If creating the file reports that it already exists, it reads the file
 * again.
 */
#include "platform/user_key_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/utf8.h"
#include "platform/file_io.h"

namespace quorvin::platform {

namespace {

// Wraps the current errno as an Io error, so it has to run before anything else can change errno.
LauncherError last_system_error() { return LauncherError::io(std::error_code(errno, std::system_category())); }

}  // namespace

Result<std::optional<UserKey>> read_user_key_file(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kUserKeyFileName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is not an error: the empty optional tells obtain_user_key_file to create one.
    if (errno == ENOENT) return std::optional<UserKey>();
    return last_system_error();
  }
  UserKey key;
  unsigned char extra = 0;
  std::size_t filled = 0;
  bool failed = false;
  // read may return fewer bytes than asked, so the loop keeps filling from the offset reached and
  // retries when a signal interrupts it.
  while (filled < UserKey::kSize) {
    ssize_t got = ::read(fd, key.data() + filled, UserKey::kSize - filled);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before 32 bytes and leaves filled short; a negative count is a
    // real read error.
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  // One more byte tells a 33-byte file from a 32-byte one, so longer files are refused too.
  bool longer = filled == UserKey::kSize && ::read(fd, &extra, 1) > 0;
  // close may change errno, so the read error is kept here and restored before it is reported.
  int saved_errno = errno;
  ::close(fd);
  if (failed) {
    errno = saved_errno;
    return last_system_error();
  }
  if (filled != UserKey::kSize || longer) {
    return LauncherError::io("The password key file " + utf8_lossy(path.native()) +
                             " does not hold a key.");
  }
  return std::optional<UserKey>(key);
}

Result<UserKey> obtain_user_key_file(const std::filesystem::path& folder) {
  auto existing = read_user_key_file(folder);
  if (!existing) return std::move(existing).error();
  if (*existing) return **existing;

  // The key file never exists half written, and a key file that appeared meanwhile wins.
  UserKey key = UserKey::random();
  auto created = create_file_whole(
      folder / kUserKeyFileName,
      std::string_view(reinterpret_cast<const char*>(key.data()), UserKey::kSize));
  if (!created) return std::move(created).error();
  // A false result is taken to mean the file already existed, so the key another caller wrote is
  // read back and returned instead of this one.
  if (!*created) {
    auto raced = read_user_key_file(folder);
    if (!raced) return std::move(raced).error();
    if (!*raced) return LauncherError::io("The password key file vanished while it was created.");
    return **raced;
  }
  return key;
}

}  // namespace quorvin::platform
