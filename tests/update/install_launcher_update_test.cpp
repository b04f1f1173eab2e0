/*
 * Drives install_launcher_update end to end. It reads an update feed from a LoopbackServer and
 * compares the announced version with the current 0.1.4. It downloads the installer into the
 * updates folder under TMPDIR, checks its signature, starts it through a powershell command and
 * then asks the app to exit after a delay. The fixture puts a fake powershell script that logs its
 * arguments first on PATH, and ExitRecordingApp times the last event against the exit request.
 * Progress payloads are folded into (message, percent) steps, and the last tests check the
 * long-action slot shared with client installs.
 */
#include "update/install_launcher_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "install/install_progress.h"
#include "install/recording_app.h"
#include "install/signed_installer.h"
#include "support/loopback_server.h"
#include "update/launcher_updater.h"
#include "update_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::read_file;
using testing::write_file;

// Records events with the time of the last one, and the exit request with its code and time.
class ExitRecordingApp : public test::RecordingApp {
 public:
  // The time is stored before the event is forwarded, so exit_after_last_event measures from the
  // final event the launcher emitted.
  void emit(std::string_view event, std::string payload_json) override {
    {
      std::lock_guard lock(mutex_);
      last_event_at_ = Clock::now();
    }
    RecordingApp::emit(event, std::move(payload_json));
  }
  // Only records the request and wakes waiters; the test process keeps running.
  void exit(int code) override {
    {
      std::lock_guard lock(mutex_);
      exit_code_ = code;
      exit_at_ = Clock::now();
    }
    exited_.notify_all();
  }

  // The exit code once exit was requested, waiting at most `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Returns nullopt if no exit was requested within `limit`.
    exited_.wait_for(lock, limit, [&] { return exit_code_.has_value(); });
    return exit_code_;
  }
  std::optional<int> exit_code() {
    std::lock_guard lock(mutex_);
    return exit_code_;
  }
  Clock::duration exit_after_last_event() {
    std::lock_guard lock(mutex_);
    // Meaningful only after an exit request; before that exit_at_ still holds a default time
    // point.
    return exit_at_ - last_event_at_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable exited_;
  std::optional<int> exit_code_;
  Clock::time_point exit_at_, last_event_at_;
};

// The install-progress events as (message, percent), with each run of download events (same
// message, rising percent) after its opening event folded into one entry holding the last
// percent.
std::vector<std::pair<std::string, int>> progress_steps(const test::RecordingApp& app) {
  std::vector<std::pair<std::string, int>> steps;
  bool previous_was_download_start = false;
  for (const std::string& payload : app.progress()) {
    Result<InstallProgress> event = json::read_document<InstallProgress>(payload);
    EXPECT_TRUE(event.ok()) << payload;
    if (!event.ok()) continue;
    // Trace with download events at 10, 30, 60 and 88: they give (download, 10), then a new entry
    // at 30 that the later ones raise to 88. The opening event stays separate because
    // previous_was_download_start blocks folding for the event right after it.
    const bool continues = !steps.empty() && steps.back().first == event->message &&
                           event->message == "Downloading launcher update...";
    if (continues && !previous_was_download_start) {
      // Percent must not fall within a folded run.
      EXPECT_GE(event->percent, steps.back().second) << payload;
      steps.back().second = event->percent;
    } else {
      steps.emplace_back(event->message, event->percent);
    }
    // Set only by a download event that opened a new entry, meaning one not following another
    // download event.
    previous_was_download_start = !continues && event->message == "Downloading launcher update...";
  }
  return steps;
}

using Steps = std::vector<std::pair<std::string, int>>;

// A private temporary folder, a fake `powershell` first on PATH that records its arguments,
// and a trust store holding the test signer's authority.
class InstallLauncherUpdate : public test::UpdateFixture {
 protected:
  InstallLauncherUpdate() {
    fs::create_directories(dir_ / "tmp");
    // The script writes each argument on its own line to a .part file and renames it, so a reader
    // never sees a half-written log.
    write_file(dir_ / "bin/powershell",
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$QUORVIN_FAKE_POWERSHELL_LOG.part\"\n"
               "mv \"$QUORVIN_FAKE_POWERSHELL_LOG.part\" \"$QUORVIN_FAKE_POWERSHELL_LOG\"\n");
    ::chmod((dir_ / "bin/powershell").c_str(), 0755);
    // TMPDIR moves the updates folder into the test folder, and PATH puts the fake powershell
    // ahead of any other.
    env_.set("TMPDIR", (dir_ / "tmp").string())
        .set("PATH", (dir_ / "bin").string() + ":" + std::getenv("PATH"))
        .set("SSL_CERT_FILE", signer_.ca_file().string())
        .set("QUORVIN_FAKE_POWERSHELL_LOG", (dir_ / "powershell.log").string());
  }

  ~InstallLauncherUpdate() override {
    // A delayed exit still pending must not outlive the application handle.
    if (exit_expected_) app_.wait_for_exit(std::chrono::seconds(5));
  }

  // Where the download lands, given the TMPDIR set above.
  fs::path update_folder() const { return dir_ / "tmp/QuorvinLauncher/updates"; }

  // The arguments the fake PowerShell received, once it has run (waiting at most 5 seconds).
  std::vector<std::string> powershell_arguments() const {
    const fs::path log = dir_ / "powershell.log";
    // Polls 500 times at 10 ms; if the log never appears, read_file gives empty text and the
    // result is empty.
    for (int i = 0; i < 500 && !fs::exists(log); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    std::string text = read_file(log);
    std::size_t start = 0;
    // Every argument ends with a newline, so the last one is split off too.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // Serves a feed announcing `version` with this installer address.
  void serve_feed(const std::string& version, const std::string& download_url) {
    server_.serve("/feed.json", 200,
                  "{\"latestVersion\":\"" + version + "\",\"downloadUrl\":\"" + download_url +
                      "\",\"notes\":\"Faster.\"}");
    // The updater is enabled and pointed at the served feed; the NoNewerVersion test turns it off
    // with false.
    set_updater(true, server_.url("/feed.json"));
  }

  test::TestSigner signer_;
  testing::ScopedEnv env_;
  testing::LoopbackServer server_;
  ExitRecordingApp app_;
  bool exit_expected_ = false;
};

TEST_F(InstallLauncherUpdate, DownloadsVerifiesStartsAndExits) {
  const std::string installer_bytes = signer_.signed_installer();
  server_.serve("/files/Setup.EXE", 200, installer_bytes, "application/octet-stream");
  // The address carries a query, yet the installer is saved under the path's last segment,
  // Setup.EXE, with its case kept.
  serve_feed("v0.2.0", server_.url("/files/Setup.EXE?channel=stable"));
  // An installer left by an earlier run is replaced by the new download.
  write_file(update_folder() / "Setup.EXE", "old installer");

  Result<LauncherUpdateResult> result = install_launcher_update(app_, ctx_);
  ASSERT_TRUE(result.ok()) << result.error().message();
  // Set only after success, so the destructor waits for an exit only when one was scheduled.
  exit_expected_ = true;

  const fs::path installer = update_folder() / "Setup.EXE";
  // The reply keeps the feed's "v" prefix and the full address with its query; current_version is
  // 0.1.4.
  EXPECT_EQ(update_result_reply_json(*result),
            R"({"status":{"current_version":"0.1.4","latest_version":"v0.2.0",)"
            R"("update_available":true,"download_url":")" +
                server_.url("/files/Setup.EXE?channel=stable") +
                R"(","notes":"Faster.","message":"Launcher v0.2.0 is available."},)"
                R"("installer_path":")" +
                installer.string() + "\"}");
  // Download progress starts at 10 and ends at 88 before the updater step at 94.
  EXPECT_EQ(progress_steps(app_), (Steps{{"Checking launcher update feed...", 5},
                                         {"Downloading launcher update...", 10},
                                         {"Downloading launcher update...", 88},
                                         {"Starting launcher updater...", 94},
                                         {"Updater started. Closing launcher...", 100}}));
  EXPECT_EQ(read_file(installer), installer_bytes);
  // powershell runs hidden and without a profile, sleeps 900 ms and starts the installer with /S.
  // The installer path comes in as a separate argument read through $args[0], not inside the
  // command text.
  EXPECT_EQ(powershell_arguments(),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle",
                                      "Hidden", "-Command",
                                      "Start-Sleep -Milliseconds 900; Start-Process -FilePath "
                                      "$args[0] -ArgumentList '/S'",
                                      installer.string()}));

  // The launcher is asked to end with code 0, no sooner than half a second after the last event.
  EXPECT_EQ(app_.wait_for_exit(std::chrono::seconds(5)), 0);
  // The delay is measured from the last progress event to the exit request.
  EXPECT_GE(app_.exit_after_last_event(), std::chrono::milliseconds(500));
}

TEST_F(InstallLauncherUpdate, NoNewerVersionOnlyReportsTheCheck) {
  struct Case {
    bool enabled;
    std::string version;
    std::string message;
  };
  const Case cases[] = {
      {false, "0.9.0", "Launcher updater is not enabled."},
      {true, "0.1.4", "Launcher is up to date."},
      {true, "", "Update feed did not include a launcher version."},
  };
  // A fresh app per case keeps each case's progress separate; the feed is served again each time,
  // and the disabled case turns the updater off after serving.
  for (const Case& c : cases) {
    ExitRecordingApp app;
    serve_feed(c.version, server_.url("/files/setup.exe"));
    if (!c.enabled) set_updater(false, server_.url("/feed.json"));
    Result<LauncherUpdateResult> result = install_launcher_update(app, ctx_);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result->installer_path, "");
    EXPECT_EQ(result->status.message, c.message);
    EXPECT_FALSE(result->status.update_available);
    // Even the disabled case emits the check step before its message at 100.
    EXPECT_EQ(progress_steps(app),
              (Steps{{"Checking launcher update feed...", 5}, {c.message, 100}}));
    EXPECT_EQ(app.exit_code(), std::nullopt);
  }
  EXPECT_EQ(server_.hits("/files/setup.exe"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "tmp/QuorvinLauncher"));
  // Two feed requests for three cases: the disabled updater never fetches the feed.
  EXPECT_EQ(server_.hits("/feed.json"), 2);
}

TEST_F(InstallLauncherUpdate, FailuresBeforeTheDownload) {
  // A newer version without any installer address.
  serve_feed("0.2.0", "  ");
  Result<LauncherUpdateResult> no_url = install_launcher_update(app_, ctx_);
  ASSERT_FALSE(no_url.ok());
  EXPECT_EQ(no_url.error().kind(), LauncherError::Kind::User);
  // A blank download address counts as missing, and it fails as a user error before any folder is
  // created.
  EXPECT_EQ(no_url.error().message(), "Update feed did not include a launcher installer URL.");
  EXPECT_FALSE(fs::exists(dir_ / "tmp/QuorvinLauncher"));

  // The feed cannot be read.
  set_updater(true, server_.url("/no-feed.json"));
  Result<LauncherUpdateResult> no_feed = install_launcher_update(app_, ctx_);
  ASSERT_FALSE(no_feed.ok());
  // The HTTP error text names the status and the requested address.
  EXPECT_EQ(no_feed.error().message(), "HTTP status client error (404 Not Found) for url (" +
                                           server_.url("/no-feed.json") + ")");

  // The update folder cannot be created.
  serve_feed("0.2.0", server_.url("/files/setup.exe"));
  // A plain file where the QuorvinLauncher folder belongs makes creating the updates folder fail
  // with an Io error.
  write_file(dir_ / "tmp/QuorvinLauncher", "a file where the download folder belongs");
  Result<LauncherUpdateResult> no_folder = install_launcher_update(app_, ctx_);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(no_folder.error().message(), "Not a directory (os error 20)");

  // Each of the three failed runs emitted only the check step at 5, requested no installer and
  // never ran powershell.
  EXPECT_EQ(progress_steps(app_), (Steps{{"Checking launcher update feed...", 5},
                                         {"Checking launcher update feed...", 5},
                                         {"Checking launcher update feed...", 5}}));
  EXPECT_EQ(server_.hits("/files/setup.exe"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));
}

TEST_F(InstallLauncherUpdate, UnsignedOrFailedDownloadsAreNeverStarted) {
  serve_feed("0.2.0", server_.url("/files/setup.exe"));
  const fs::path installer = update_folder() / "setup.exe";

  // Unsigned, and signed but altered afterwards.
  std::string altered = signer_.signed_installer();
  // One byte changed after signing invalidates the signature.
  altered[0x200] = '\x90';
  for (const std::string& bytes : {test::minimal_pe_image(), altered}) {
    ExitRecordingApp app;
    server_.serve("/files/setup.exe", 200, bytes, "application/octet-stream");
    Result<LauncherUpdateResult> result = install_launcher_update(app, ctx_);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), LauncherError::Kind::User);
    // rfind at position 0 tests that the message starts with this text; the reason in parentheses
    // is not compared.
    EXPECT_EQ(result.error().message().rfind("The launcher update " + installer.string() +
                                                 " does not carry a valid signature, so it was "
                                                 "not started (",
                                             0),
              0u)
        << result.error().message();
    // There is no step at 94 because the unverified installer is never started.
    EXPECT_EQ(progress_steps(app), (Steps{{"Checking launcher update feed...", 5},
                                          {"Downloading launcher update...", 10},
                                          {"Downloading launcher update...", 88}}));
    EXPECT_EQ(read_file(installer), bytes);  // kept in the update folder
  }

  // The download itself fails.
  server_.serve("/files/setup.exe", 500, "down");
  ExitRecordingApp app;
  Result<LauncherUpdateResult> result = install_launcher_update(app, ctx_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "HTTP status server error (500 Internal Server Error) for "
                                      "url (" + server_.url("/files/setup.exe") + ")");
  // The failed download shows only the opening download event at 10 before the error.
  EXPECT_EQ(progress_steps(app), (Steps{{"Checking launcher update feed...", 5},
                                        {"Downloading launcher update...", 10}}));

  // Waiting 200 ms past kExitDelayAfterUpdater gives any scheduled launch or exit time to show.
  std::this_thread::sleep_for(kExitDelayAfterUpdater + std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));
  EXPECT_EQ(app_.exit_code(), std::nullopt);
}

TEST_F(InstallLauncherUpdate, WithoutPowerShellTheLauncherStaysOpen) {
  const std::string installer_bytes = signer_.signed_installer();
  server_.serve("/files/", 200, installer_bytes, "application/octet-stream");
  // The address ends in "/" and names no file, so the installer is named from the version: "2.0
  // beta" becomes QuorvinLauncher_2.0beta_x64-setup.exe, with its space dropped.
  serve_feed("2.0 beta", server_.url("/files/"));
  // Only the signature checker is left on PATH.
  fs::create_directories(dir_ / "checker-only");
  // The symlink keeps osslsigncode reachable once PATH is replaced below, so the signature check
  // still passes.
  fs::create_symlink("/usr/bin/osslsigncode", dir_ / "checker-only/osslsigncode");
  env_.set("PATH", (dir_ / "checker-only").string());

  Result<LauncherUpdateResult> result = install_launcher_update(app_, ctx_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), LauncherError::Kind::User);
  // With no powershell on PATH, the start fails as a user error after the step at 94.
  EXPECT_EQ(result.error().message(), "Could not start launcher updater: program not found");
  EXPECT_EQ(progress_steps(app_), (Steps{{"Checking launcher update feed...", 5},
                                         {"Downloading launcher update...", 10},
                                         {"Downloading launcher update...", 88},
                                         {"Starting launcher updater...", 94}}));
  EXPECT_EQ(read_file(update_folder() / "QuorvinLauncher_2.0beta_x64-setup.exe"),
            installer_bytes);
  std::this_thread::sleep_for(kExitDelayAfterUpdater + std::chrono::milliseconds(200));
  // No exit is requested when the updater could not start.
  EXPECT_EQ(app_.exit_code(), std::nullopt);
}

TEST_F(InstallLauncherUpdate, RefusedWhileAClientInstallRuns) {
  serve_feed("0.2.0", server_.url("/files/setup.exe"));
  {
    // Holding the client-install slot makes the update refuse before emitting any event or
    // requesting the feed.
    Result<ExclusiveAction> install = ExclusiveAction::begin(kClientInstallAction);
    ASSERT_TRUE(install.ok());
    Result<LauncherUpdateResult> refused = install_launcher_update(app_, ctx_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "The client installation is already running. Try again when it has finished.");
    EXPECT_TRUE(app_.events().empty());
    EXPECT_EQ(server_.hits("/feed.json"), 0);
  }
  // Free again once the install has ended.
  serve_feed("0.1.4", server_.url("/files/setup.exe"));
  // 0.1.4 equals the current version, so this run only checks the feed.
  EXPECT_TRUE(install_launcher_update(app_, ctx_).ok());
}

TEST_F(InstallLauncherUpdate, TheSlotIsHeldUntilTheLauncherHasBeenAskedToClose) {
  server_.serve("/files/setup.exe", 200, signer_.signed_installer(), "application/octet-stream");
  serve_feed("0.2.0", server_.url("/files/setup.exe"));
  ASSERT_TRUE(install_launcher_update(app_, ctx_).ok());
  exit_expected_ = true;

  // After returning, the update still holds the slot under its own name until the delayed exit has
  // run.
  Result<ExclusiveAction> during = ExclusiveAction::begin(kClientInstallAction);
  ASSERT_FALSE(during.ok());
  EXPECT_EQ(during.error().message(),
            "The launcher update is already running. Try again when it has finished.");
  ASSERT_EQ(app_.wait_for_exit(std::chrono::seconds(5)), 0);
  // The slot is given back once the delayed exit has run (the launcher then ends).
  for (int i = 0; i < 100; ++i) {
    // Polls up to 100 times at 10 ms; reaching `return` means the slot was released.
    if (ExclusiveAction::begin(kClientInstallAction).ok()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the long-action slot was not given back";
}

}  // namespace
}  // namespace quorvin
