#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <utility>

namespace quorvin::platform {

namespace {

LauncherError error_from_errno(int code) {
  return LauncherError::io(std::error_code(code, std::system_category()));
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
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

// Writes all of `bytes` to an open file; 0, or the system's error number.
int write_all(const FileDescriptor& fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The one temporary file of a target: ".NAME.tmp" in the target's folder. A writer holds an
// exclusive lock (flock) on it from before its first byte until the file is renamed or removed,
// so a file nobody holds is a leftover of a writer that died, which the next writer reuses and
// anyone may remove. Locks belong to the open file, so threads exclude each other as processes do.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().native() + ".tmp");
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the temporary file of a target (creating it with `create`) and locks it. The lock is
// only good while the name still refers to the locked file: a writer that held it before may
// have renamed or removed it meanwhile, and then the name is taken afresh. Without `wait` a
// file locked by another writer fails with EWOULDBLOCK. A failure gives a closed descriptor and
// the system's error number in `code`.
FileDescriptor hold_temporary(const std::string& temporary, bool create, bool wait, int& code) {
  auto failed = [&code](int failure) {
    code = failure;
    return FileDescriptor(-1);
  };
  for (;;) {
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    FileDescriptor fd(::open(temporary.c_str(), flags, 0600));
    if (!fd.valid()) return failed(errno);
    int locked;
    do {
      locked = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return failed(errno);
    struct stat held, named;
    if (::fstat(fd.get(), &held) != 0) return failed(errno);
    if (::lstat(temporary.c_str(), &named) == 0) {
      if (same_file(held, named)) {
        // Something other than a plain file under that name is nobody's temporary file.
        if (!S_ISREG(held.st_mode)) return failed(EEXIST);
        return fd;
      }
    } else if (errno != ENOENT || !create) {
      return failed(errno);
    }
  }
}

// Removes the temporary file unless a writer holds it.
void remove_unheld_temporary(const std::string& temporary) {
  int code = 0;
  FileDescriptor held = hold_temporary(temporary, /*create=*/false, /*wait=*/false, code);
  // Missing, or held by a writer right now: nothing to clear.
  if (held.valid()) ::unlink(temporary.c_str());
}

// Before each target had its one temporary file, every write made a new one named ".NAME." and
// six random letters or digits (mkstemp), and each killed write left one behind for good. Those
// of the target that nobody has changed for a minute, and so no writer is using, go too.
void remove_old_style_leftovers(const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().native() + ".";
  const std::time_t now = std::time(nullptr);
  std::error_code error;
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().native();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + prefix.size(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; })) {
      continue;
    }
    struct stat info;
    if (::lstat(entries->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (now - info.st_mtime < 60) continue;
    ::unlink(entries->path().c_str());
  }
}

Status status_of(int code) {
  if (code != 0) return error_from_errno(code);
  return {};
}

// Makes a rename or link in `folder` durable; a folder that cannot be synced changes nothing
// for the caller.
void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor folder_fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.valid()) ::fsync(folder_fd.get());
}

// How the written temporary file takes the target's place.
enum class Placement {
  Rename,  // over whatever is there
  Link,    // only where nothing is; EEXIST otherwise
};

// Writes the bytes to the target's temporary file, flushes it and moves it into place. The
// temporary file is private to the user, or takes the permissions and (where allowed) the owner
// of `like`. A failure leaves `path` as it was and no temporary file. Gives 0 or the system's
// error number.
int write_through_temporary(const std::filesystem::path& path, std::string_view bytes,
                            const struct stat* like, Placement placement) {
  const std::string temporary = temporary_name(path).native();
  int code = 0;
  FileDescriptor fd = hold_temporary(temporary, /*create=*/true, /*wait=*/true, code);
  if (!fd.valid()) return code;

  // Removed while still locked, so that no other writer can have taken the name meanwhile.
  auto fail = [&](int failure) {
    ::unlink(temporary.c_str());
    fd.close();
    return failure;
  };
  // A leftover that is reused may hold anything: its old bytes go first, and it gets the
  // permissions a new file would have.
  if (::ftruncate(fd.get(), 0) != 0) return fail(errno);
  if (::fchmod(fd.get(), like != nullptr ? (like->st_mode & 07777) : 0600) != 0) return fail(errno);
  // Only a privileged launcher may hand the file back to its owner; others own it already.
  if (like != nullptr) (void)::fchown(fd.get(), like->st_uid, like->st_gid);
  if (int written = write_all(fd, bytes); written != 0) return fail(written);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (placement == Placement::Rename) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  } else {
    if (::link(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    ::unlink(temporary.c_str());
  }
  sync_folder(path.parent_path());
  // Closing releases the lock; the file is no temporary file any more.
  return 0;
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
  return status_of(write_through_temporary(path, bytes, nullptr, Placement::Rename));
}

Status save_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  struct stat old;
  if (::stat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) return error_from_errno(errno);
    // A new file: there is nothing to lose.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return error_from_errno(errno);
    if (int code = write_all(fd, bytes); code != 0) return error_from_errno(code);
    if (fd.close() != 0) return error_from_errno(errno);
    // What an interrupted write of an earlier file of that name left is of no use now.
    remove_unheld_temporary(temporary_name(path).native());
    return {};
  }
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return LauncherError::io(error);
  // Only what could be written in place is replaced: a read-only file or a folder fails here.
  FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!probe.valid()) return error_from_errno(errno);
  probe.close();
  return status_of(write_through_temporary(target, bytes, &old, Placement::Rename));
}

Result<bool> create_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  const int code = write_through_temporary(path, bytes, nullptr, Placement::Link);
  if (code == EEXIST) return false;
  if (code != 0) return error_from_errno(code);
  return true;
}

void remove_interrupted_write(const std::filesystem::path& path) {
  // The temporary file sits beside the file a save writes: the link's target, if it is one.
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) target = path;
  remove_unheld_temporary(temporary_name(target).native());
  remove_old_style_leftovers(target);
}

}  // namespace quorvin::platform
