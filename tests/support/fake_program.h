#pragma once

// A stand-in for a started program (connect.exe among others): a shell script that records the
// folder it runs in, the variable QUORVIN_FAKE_MARK of its environment and its arguments into
// the file named by QUORVIN_FAKE_PROGRAM_LOG. When QUORVIN_FAKE_PROGRAM_GATE names a file, the
// script then waits for that file to appear (at most ten seconds) and leaves "<log>.done".

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace quorvin::testing {

inline void write_fake_program(const std::filesystem::path& path) {
  write_file(path,
             "#!/bin/sh\n"
             "log=\"$QUORVIN_FAKE_PROGRAM_LOG\"\n"
             "{ printf '%s\\0' \"$(pwd -P)\" \"$QUORVIN_FAKE_MARK\" \"$#\"; "
             "[ $# -gt 0 ] && printf '%s\\0' \"$@\"; } > \"$log.part\"\n"
             "mv \"$log.part\" \"$log\"\n"
             "if [ -n \"$QUORVIN_FAKE_PROGRAM_GATE\" ]; then\n"
             "  i=0\n"
             "  while [ ! -e \"$QUORVIN_FAKE_PROGRAM_GATE\" ] && [ $i -lt 500 ]; do\n"
             "    sleep 0.02; i=$((i+1))\n"
             "  done\n"
             "  : > \"$log.done\"\n"
             "fi\n");
  ::chmod(path.c_str(), 0755);
}

struct FakeProgramRun {
  std::string folder;  // physical path of the working folder
  std::string mark;    // QUORVIN_FAKE_MARK as the program saw it
  std::vector<std::string> arguments;
};

// Waits up to ten seconds for `path` to exist.
inline bool wait_for_file(const std::filesystem::path& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// What the fake program recorded in `log`, once it has written it.
inline std::optional<FakeProgramRun> fake_program_run(const std::filesystem::path& log) {
  if (!wait_for_file(log)) return std::nullopt;
  std::vector<std::string> fields;
  const std::string text = read_file(log);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  if (fields.size() < 3) return std::nullopt;
  FakeProgramRun run{fields[0], fields[1], {fields.begin() + 3, fields.end()}};
  if (run.arguments.size() != std::stoul(fields[2])) return std::nullopt;
  return run;
}

}  // namespace quorvin::testing
