#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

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

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The ways of writing a file whole, each as a writer that may be killed at any moment.
struct Writer {
  const char* name;
  std::function<void(const fs::path&, const std::string&)> write;
  bool target_may_be_absent;  // the writer removes the target before it creates it anew
};

const Writer kWriters[] = {
    {"replace",
     [](const fs::path& target, const std::string& bytes) { (void)replace_file_whole(target, bytes); },
     false},
    {"save",
     [](const fs::path& target, const std::string& bytes) { (void)save_file_whole(target, bytes); },
     false},
    {"create",
     [](const fs::path& target, const std::string& bytes) {
       fs::remove(target);
       (void)create_file_whole(target, bytes);
     }, true},
};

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

// A writer killed (SIGKILL) at random moments of a stream of writes leaves at most its one
// temporary file, never a broken target; the next write or a clean-up removes that file.
TEST(InterruptedWrites, LeaveAtMostOneTemporaryFileWhichTheNextWriteOrACleanUpRemoves) {
  const std::string contents[] = {std::string(1 << 20, 'a'), std::string(1 << 20, 'b')};
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const fs::path target = dir / "quorvin-launcher-settings-rs.json";
    const fs::path temporary = dir / ".quorvin-launcher-settings-rs.json.tmp";
    write_file(target, contents[0]);

    // Starts a writer, waits until its temporary file is there, lets it go on for up to two
    // milliseconds and kills it. True when the kill left a temporary file.
    auto kill_a_writer = [&] {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (unsigned round = 1;; ++round) writer.write(target, contents[round % 2]);
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!exists_no_follow(temporary) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return exists_no_follow(temporary);
    };
    auto check_folder = [&] {
      for (const std::string& name : names_in(dir.path())) {
        EXPECT_TRUE(name == target.filename() || name == temporary.filename()) << name;
      }
      if (writer.target_may_be_absent && !fs::exists(target)) return;
      const std::string stored = read_file(target);
      EXPECT_TRUE(stored == contents[0] || stored == contents[1])
          << "a target of " << stored.size() << " bytes";
    };

    int leftovers = 0;
    for (int kill = 0; kill < 30; ++kill) {
      leftovers += kill_a_writer();
      check_folder();
    }
    // The kills did land in the middle of writes.
    EXPECT_GT(leftovers, 0);

    // A clean-up removes a leftover...
    for (int tries = 0; tries < 200 && !kill_a_writer(); ++tries) {}
    ASSERT_TRUE(exists_no_follow(temporary));
    remove_interrupted_write(target);
    EXPECT_FALSE(exists_no_follow(temporary));
    check_folder();

    // ...and so does the next write of the target, which takes its place.
    for (int tries = 0; tries < 200 && !kill_a_writer(); ++tries) {}
    ASSERT_TRUE(exists_no_follow(temporary));
    fs::remove(target);
    writer.write(target, "after\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{target.filename()});
    EXPECT_EQ(read_file(target), "after\n");
  }
}

// Writers of one target in several processes, each with several threads, while a clean-up
// runs beside them: every write succeeds, a reader only ever sees a whole file, and nothing is
// left but the target.
TEST(ConcurrentWrites, ThreadsAndProcessesNeitherFailNorRemoveEachOthersFiles) {
  TempDir dir;
  const fs::path target = dir / "launcher-config-cache.json";
  std::vector<std::string> contents;
  for (char fill = 'A'; fill < 'A' + 8; ++fill) contents.push_back(std::string(64 * 1024, fill));
  write_file(target, contents[0]);
  const std::set<std::string> whole(contents.begin(), contents.end());

  // One process's share: writer threads, a reader and a clean-up; the text of what went wrong.
  auto run_share = [&](int process) {
    std::atomic<bool> writing{true};
    std::atomic<int> failed_writes{0}, broken_reads{0};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 3; ++thread) {
      writers.emplace_back([&, thread] {
        for (int round = 0; round < 20; ++round) {
          const std::string& bytes = contents[(process * 3 + thread + round) % contents.size()];
          Status written =
              round % 2 ? save_file_whole(target, bytes) : replace_file_whole(target, bytes);
          if (!written.ok()) ++failed_writes;
        }
      });
    }
    std::thread reader([&] {
      while (writing) {
        if (!whole.count(read_file(target))) ++broken_reads;
      }
    });
    std::thread cleaner([&] {
      while (writing) remove_interrupted_write(target);
    });
    for (auto& thread : writers) thread.join();
    writing = false;
    reader.join();
    cleaner.join();
    return std::to_string(failed_writes) + " failed writes, " + std::to_string(broken_reads) +
           " broken reads";
  };

  std::vector<std::pair<pid_t, int>> children;
  for (int process = 1; process <= 3; ++process) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      const std::string report = run_share(process);
      ssize_t ignored = ::write(fds[1], report.data(), report.size());
      (void)ignored;
      ::_exit(0);
    }
    ::close(fds[1]);
    children.emplace_back(pid, fds[0]);
  }
  EXPECT_EQ(run_share(0), "0 failed writes, 0 broken reads");
  for (auto [pid, fd] : children) {
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) report.append(buffer, n);
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(report, "0 failed writes, 0 broken reads") << "process " << pid;
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{target.filename()});
  EXPECT_TRUE(whole.count(read_file(target)));
}

// A leftover is reused whatever it held: the new file has only the new bytes and the
// permissions the write gives. A link planted under the temporary name is never written through.
TEST(InterruptedWrites, ALeftoverIsReusedAsANewFileAndALinkInItsPlaceIsRefused) {
  struct Case {
    const char* name;
    std::function<Status(const fs::path&)> write;
    mode_t expected_mode;
  };
  const Case cases[] = {
      {"replace", [](const fs::path& target) { return replace_file_whole(target, "new\n"); }, 0600},
      {"save", [](const fs::path& target) { return save_file_whole(target, "new\n"); }, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "user.dat", "old\n");
    ::chmod((dir / "user.dat").c_str(), 0640);
    write_file(dir / ".user.dat.tmp", std::string(5000, 'x'));
    ::chmod((dir / ".user.dat.tmp").c_str(), 0666);
    ASSERT_EQ(outcome(c.write(dir / "user.dat")), "ok");
    EXPECT_EQ(read_file(dir / "user.dat"), "new\n");
    EXPECT_EQ(permissions_of(dir / "user.dat"), c.expected_mode);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"user.dat"});

    write_file(dir / "elsewhere.txt", "keep me\n");
    fs::create_symlink(dir / "elsewhere.txt", dir / ".user.dat.tmp");
    EXPECT_EQ(outcome(c.write(dir / "user.dat")), "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "keep me\n");
    EXPECT_EQ(read_file(dir / "user.dat"), "new\n");
  }
}

// The clean-up looks beside the file a link leads to, where a save writes. It also takes the
// leftovers of the earlier one-file-per-write kind that nobody has changed for a minute, and
// nothing else.
TEST(RemoveInterruptedWrite, ClearsLeftoversBesideTheLinkedFileOnly) {
  TempDir dir;
  auto write_aged = [&](const fs::path& path, int seconds_ago) {
    write_file(path, "half");
    const std::time_t then = ::time(nullptr) - seconds_ago;
    const timespec times[2] = {{then, 0}, {then, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  write_file(dir / "real/settings.json", "{}\n");
  write_aged(dir / "real/.settings.json.tmp", 0);
  write_aged(dir / "real/.settings.json.a1B2c3", 120);
  write_aged(dir / "real/.settings.json.d4E5f6", 5);          // maybe still being written
  write_aged(dir / "real/.settings.json.backup1", 120);        // not six characters
  write_aged(dir / "real/.settings.json.ab-cd_", 120);         // not letters and digits
  write_aged(dir / "real/.other.json.a1B2c3", 120);            // another file's
  fs::create_directories(dir / "real/.settings.json.Folder");  // not a file
  write_aged(dir / "data/.other.json.tmp", 0);
  fs::create_symlink(dir / "real/settings.json", dir / "data/settings.json");

  remove_interrupted_write(dir / "data/settings.json");
  EXPECT_EQ(names_in(dir / "real"),
            (std::vector<std::string>{".other.json.a1B2c3", ".settings.json.Folder",
                                      ".settings.json.ab-cd_", ".settings.json.backup1",
                                      ".settings.json.d4E5f6", "settings.json"}));
  EXPECT_EQ(names_in(dir / "data"), (std::vector<std::string>{".other.json.tmp", "settings.json"}));
  remove_interrupted_write(dir / "data/missing.json");  // nothing there: nothing happens
}

}  // namespace
}  // namespace quorvin::platform
