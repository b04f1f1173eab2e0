#include "platform/user_key_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/utf8.h"

namespace quorvin::platform {

namespace {

LauncherError last_system_error() { return LauncherError::io(std::error_code(errno, std::system_category())); }

// Writes all of `size` bytes, retrying short writes.
bool write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

Result<std::optional<UserKey>> read_user_key_file(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kUserKeyFileName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<UserKey>();
    return last_system_error();
  }
  UserKey key;
  unsigned char extra = 0;
  std::size_t filled = 0;
  bool failed = false;
  while (filled < UserKey::kSize) {
    ssize_t got = ::read(fd, key.data() + filled, UserKey::kSize - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  bool longer = filled == UserKey::kSize && ::read(fd, &extra, 1) > 0;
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

  // Write the new key to a private temporary file, then link it under the final name: the key
  // file never exists half written, and a key file that appeared meanwhile wins.
  std::filesystem::path final_path = folder / kUserKeyFileName;
  std::string temporary = (folder / (std::string(kUserKeyFileName) + ".XXXXXX")).native();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return last_system_error();
  UserKey key = UserKey::random();
  bool written = write_all(fd, key.data(), UserKey::kSize) && ::fsync(fd) == 0;
  int saved_errno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    errno = saved_errno;
    return last_system_error();
  }
  int linked = ::link(temporary.c_str(), final_path.c_str());
  saved_errno = errno;
  ::unlink(temporary.c_str());
  if (linked != 0) {
    if (saved_errno != EEXIST) {
      errno = saved_errno;
      return last_system_error();
    }
    auto raced = read_user_key_file(folder);
    if (!raced) return std::move(raced).error();
    if (!*raced) return LauncherError::io("The password key file vanished while it was created.");
    return **raced;
  }
  return key;
}

}  // namespace quorvin::platform
