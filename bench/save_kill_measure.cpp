// Kills (SIGKILL) a process in the middle of a stream of settings saves, as a crash or a killed
// launcher would, and counts what each kill leaves in the data folder: temporary files, and
// whether the settings file still loads whole. A start of the launcher's state follows at the
// end. Usage: quorvin_measure_save_kills [kills (30)]. Prints its figures.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "app/app_setup.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

// Files in the data folder other than the settings file and the password key file.
int stray_files(const fs::path& data_dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(data_dir)) {
    const std::string name = entry.path().filename();
    if (name != quorvin::kSettingsFileName && name != "password-key.bin") ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  std::string pattern = (fs::temp_directory_path() / "quorvin-kills-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the key file, not a desktop keyring

  auto state = quorvin::create_app_state({});
  if (!state) {
    std::fprintf(stderr, "%s\n", state.error().message().c_str());
    return 1;
  }
  const quorvin::LauncherPaths paths = state->paths;
  quorvin::LauncherSettings records[2] = {quorvin::default_launcher_settings(),
                                          quorvin::default_launcher_settings()};
  for (int i = 0; i < 2; ++i) {
    records[i].username = "player" + std::to_string(i);
    records[i].password = "secret " + std::to_string(i);
    records[i].remember_username = records[i].remember_password = true;
  }
  (void)quorvin::save_launcher_settings(paths, records[0]);

  std::mt19937 random(std::random_device{}());
  int mid_write = 0, most_strays = 0, broken = 0;
  for (int kill = 0; kill < kills; ++kill) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (unsigned n = 1;; ++n) (void)quorvin::save_launcher_settings(paths, records[n % 2]);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 30000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const int strays = stray_files(paths.data_dir);
    mid_write += strays > 0;
    most_strays = std::max(most_strays, strays);
    auto loaded = quorvin::load_launcher_settings(paths);
    if (!loaded || (*loaded != records[0] && *loaded != records[1])) ++broken;
  }
  const int after_kills = stray_files(paths.data_dir);
  auto restarted = quorvin::create_app_state({});
  const int after_start = stray_files(paths.data_dir);

  std::printf("kills: %d\n", kills);
  std::printf("kills that left a temporary file: %d\n", mid_write);
  std::printf("most temporary files at once: %d\n", most_strays);
  std::printf("temporary files after the kills: %d\n", after_kills);
  std::printf("temporary files after the next start: %d\n", restarted ? after_start : -1);
  std::printf("settings files that did not load whole: %d\n", broken);
  fs::remove_all(root);
  return 0;
}
