#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvin::platform {

namespace {

LauncherError error_from_errno(int code) {
  return LauncherError::io(std::error_code(code, std::system_category()));
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the close's own failure is reported, as it may be the write's.
  int close() {
    if (fd_ < 0) return 0;
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Reads the rest of an open file.
Result<std::string> read_all(const FileDescriptor& fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Writes all of `bytes` to an open file.
Status write_all(const FileDescriptor& fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return error_from_errno(errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

// Writes the bytes to a new temporary file beside `path`, flushes it and renames it over
// `path`. The temporary file is private to the user, or takes the permissions and (where
// allowed) the owner of `like`. A failure leaves `path` as it was and no temporary file.
Status replace_through_temporary(const std::filesystem::path& path, std::string_view bytes,
                                 const struct stat* like) {
  std::filesystem::path folder = path.parent_path();
  std::string temporary =
      (folder / ("." + path.filename().native() + ".XXXXXX")).native();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return error_from_errno(errno);

  auto fail = [&](LauncherError error) -> Status {
    fd.close();
    ::unlink(temporary.c_str());
    return error;
  };
  if (like != nullptr) {
    if (::fchmod(fd.get(), like->st_mode & 07777) != 0) return fail(error_from_errno(errno));
    // Only a privileged launcher may hand the file back to its owner; others own it already.
    (void)::fchown(fd.get(), like->st_uid, like->st_gid);
  }
  if (Status written = write_all(fd, bytes); !written.ok()) return fail(std::move(written).error());
  if (::fsync(fd.get()) != 0) return fail(error_from_errno(errno));
  if (fd.close() != 0) return fail(error_from_errno(errno));
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    return error_from_errno(code);
  }
  // Make the rename itself durable; a folder that cannot be synced changes nothing for the caller.
  FileDescriptor folder_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.valid()) ::fsync(folder_fd.get());
  return {};
}

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return error_from_errno(errno);
  return read_all(fd);
}

Result<std::optional<std::string>> read_file_bytes_if_present(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>();
    return error_from_errno(errno);
  }
  Result<std::string> bytes = read_all(fd);
  if (!bytes.ok()) return std::move(bytes).error();
  return std::optional<std::string>(std::move(*bytes));
}

Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  return replace_through_temporary(path, bytes, nullptr);
}

Status save_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  struct stat old;
  if (::stat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) return error_from_errno(errno);
    // A new file: there is nothing to lose.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return error_from_errno(errno);
    if (Status written = write_all(fd, bytes); !written.ok()) return written;
    if (fd.close() != 0) return error_from_errno(errno);
    return {};
  }
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return LauncherError::io(error);
  // Only what could be written in place is replaced: a read-only file or a folder fails here.
  FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!probe.valid()) return error_from_errno(errno);
  probe.close();
  return replace_through_temporary(target, bytes, &old);
}

}  // namespace quorvin::platform
