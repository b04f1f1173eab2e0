/*
 * Wraps POSIX file descriptors in move-only reader and writer types that close them on
 * destruction. `InputFile` records the size at open and reads by offset with pread, so reads share
 * no file position. `OutputFile` writes from start to end, and its `close` lets the caller see
 * errors the destructor would drop.
 */
#include "platform/streamed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorvin::platform {

namespace {

LauncherError last_os_error() { return LauncherError::io(std::error_code(errno, std::system_category())); }

}  // namespace

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_os_error();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    LauncherError error = last_os_error();
    ::close(fd);
    return error;
  }
  // open with O_RDONLY succeeds on a folder, so fstat is what refuses one, with EISDIR.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return LauncherError::io(std::error_code(EISDIR, std::system_category()));
  }
  return InputFile(fd, static_cast<std::uint64_t>(info.st_size));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    // pread returns zero at end of file, so the count can fall short of the buffer only there.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path, bool program) {
  // The requested mode is narrowed by the umask, and the fstat below sees the result.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, program ? 0777 : 0666);
  if (fd < 0) return last_os_error();
  OutputFile file(fd);
  struct stat info {};
  if (program && ::fstat(fd, &info) == 0) {
    // Shifting the read bits right by two gives the matching execute bits: 0644 becomes 0755, and
    // 0640 becomes 0750.
    const mode_t runnable = info.st_mode | ((info.st_mode & 0444) >> 2);
    if (runnable != info.st_mode && ::fchmod(fd, runnable & 07777) != 0) return last_os_error();
  }
  return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status OutputFile::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return LauncherError::io("failed to write whole buffer");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Status OutputFile::close() {
  int fd = std::exchange(fd_, -1);
  // fd_ is cleared first so the destructor never closes the descriptor again; EINTR from close is
  // not reported as a failure.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return last_os_error();
  return {};
}

}  // namespace quorvin::platform
