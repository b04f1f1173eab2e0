/*
 * Tests install_client end to end against a launcher layout inside a scratch folder. The fixture
 * points TMPDIR, PATH, SSL_CERT_FILE and the fake-installer variables into that folder and builds
 * an AppState from it. Each test writes a client manifest, serves packages from a loopback server
 * or places a bundled zip, then calls install_client. It checks the returned error text and kind,
 * the install-progress events through expect_progress, the files written, the arguments the fake
 * powershell recorded, and the settings in memory and on disk.
 */
#include "install/install_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <thread>

#include "install/vc_runtime_installer.h"
#include "recording_app.h"
#include "settings/settings_file.h"
#include "signed_installer.h"
#include "support/loopback_server.h"
#include "support/scratch.h"
#include "zip_fixtures.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::RecordingApp;
using test::TempDir;
using test::write_file;

using testing::ScopedEnv;

// A launcher folder, a data folder, a private temporary folder, a fake `powershell` first on
// PATH that records its arguments, and a trust store holding the test signer's authority.
class InstallClient : public ::testing::Test {
 protected:
  // dir_ and signer_ are declared before the ScopedEnv members, so both already exist when these
  // initializers read them. Putting bin first on PATH makes the fake powershell the one that is
  // found.
  InstallClient()
      : tmpdir_("TMPDIR", (dir_ / "tmp").string()),
        path_("PATH", (dir_ / "bin").string() + ":" + std::getenv("PATH")),
        trust_("SSL_CERT_FILE", signer_.ca_file().string()),
        log_("QUORVIN_FAKE_POWERSHELL_LOG", (dir_ / "powershell.log").string()),
        gate_("QUORVIN_FAKE_POWERSHELL_GATE", (dir_ / "gate").string()) {
    // TMPDIR names this folder, so it must exist before anything asks for a temporary path; the
    // download folder lives inside it.
    fs::create_directories(dir_ / "tmp");
    // The script writes each argument on its own line to the log, replacing the log on every run.
    // When QUORVIN_FAKE_POWERSHELL_WAIT is set it polls every 0.02 s until the gate file exists.
    // It then exits with QUORVIN_FAKE_POWERSHELL_EXIT, or 0 when that is unset.
    write_file(dir_ / "bin/powershell",
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$QUORVIN_FAKE_POWERSHELL_LOG\"\n"
               "if [ -n \"$QUORVIN_FAKE_POWERSHELL_WAIT\" ]; then\n"
               "  while [ ! -e \"$QUORVIN_FAKE_POWERSHELL_GATE\" ]; do sleep 0.02; done\n"
               "fi\n"
               "exit \"${QUORVIN_FAKE_POWERSHELL_EXIT:-0}\"\n");
    ::chmod((dir_ / "bin/powershell").c_str(), 0755);

    // Every path lies under dir_. Only install_root is created here; the data folder is left for
    // install_client to make, and FailedSettingsWriteKeepsTheNewValuesInMemory depends on that by
    // putting a file in its place.
    LauncherPaths paths;
    paths.install_root = dir_ / "launcher";
    paths.candidate_dirs = {paths.install_root};
    paths.data_dir = dir_ / "data";
    paths.manifest_path = paths.install_root / "client-manifest.json";
    paths.server_path = paths.install_root / "quorvin-server.json";
    paths.launcher_config_path = paths.install_root / "launcher-config.json";
    paths.cache_path = paths.data_dir / "launcher-config-cache.json";
    paths.theme_dir = paths.data_dir / "theme";
    paths.theme_path = paths.theme_dir / "launcher-theme.json";
    paths.settings_path = paths.data_dir / "quorvin-launcher-settings-rs.json";
    fs::create_directories(paths.install_root);
    // Default settings leave client_folder empty, which the failure tests check to show that a
    // failed install changed nothing.
    ctx_ = make_app_state(paths, LauncherSettings{});
  }

  void write_manifest(const std::string& json) { write_file(ctx_.paths.manifest_path, json); }

  // A client package of one top folder with the two files a client needs and some bulk.
  std::string client_package(bool with_connect = true) {
    // Tests compare a saved download against a second call, so the bytes must come out the same
    // every time; DataMaker is given a fixed seed of 9.
    test::ZipBuilder zip;
    if (with_connect) zip.deflated("Client/connect.exe", "connect");
    zip.deflated("Client/game1127.dll", "game");
    zip.stored("Client/data/bulk.mpk", test::DataMaker(9).noise(2 * 1024 * 1024));
    return zip.bytes();
  }

  // The launcher's download folder, under the TMPDIR set by the fixture.
  fs::path download_folder() const { return dir_ / "tmp/QuorvinLauncher"; }

  // Splits the fake script's log at each newline. The script ends every argument with a newline,
  // so no text is left after the last one.
  std::vector<std::string> powershell_arguments() const {
    std::vector<std::string> lines;
    std::string text = read_file(dir_ / "powershell.log");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  TempDir dir_;
  test::TestSigner signer_;
  ScopedEnv tmpdir_, path_, trust_, log_, gate_;
  AppState ctx_;
  RecordingApp app_;
};

// One expected progress event, or a run of them when repeated is set. A single step must match low
// exactly; high is used only for runs.
struct Step {
  std::string message;
  int low, high;
  bool repeated = false;  // a download's events: any number, percents from low to high
};

// Checks the install-progress events against `steps` in order.
void expect_progress(const RecordingApp& app, const std::vector<Step>& steps) {
  // The payload must hold exactly message, then percent, with nothing else. A message that
  // contains a quote would not match the pattern.
  std::regex form("\\{\"message\":\"([^\"]*)\",\"percent\":(\\d+)\\}");
  std::vector<std::pair<std::string, int>> events;
  for (const std::string& payload : app.progress()) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(payload, match, form)) << payload;
    events.emplace_back(match[1], std::stoi(match[2]));
  }
  std::size_t at = 0;
  // The highest percent consumed so far. A repeated run may not drop below it, so download
  // percents must never go down.
  int last = 0;
  for (const Step& step : steps) {
    // Consumes consecutive events that have the step's message and a percent inside [low, high].
    // The run must hold at least one event and end exactly at high. For example, 5, 20, 50 passes
    // for 5..50, but a run ending at 48 fails.
    if (step.repeated) {
      int seen = 0;
      while (at < events.size() && events[at].first == step.message &&
             events[at].second >= step.low && events[at].second <= step.high &&
             events[at].second >= last) {
        last = events[at++].second;
        ++seen;
      }
      EXPECT_GT(seen, 0) << "no download events for " << step.message;
      EXPECT_EQ(last, step.high);
      continue;
    }
    // A single step must be the next event, with the same message and exactly the low percent.
    ASSERT_LT(at, events.size()) << "missing " << step.message;
    EXPECT_EQ(events[at].first, step.message);
    EXPECT_EQ(events[at].second, step.low);
    last = events[at++].second;
  }
  EXPECT_EQ(at, events.size()) << "more events than expected";
}

// The primary URL works, so the fallback list and its /unused.zip are never tried. The runtime
// installer is downloaded and signed by the fixture's trusted test authority.
TEST_F(InstallClient, FromALoopbackDownloadWithTheRuntime) {
  testing::LoopbackServer server;
  server.serve("/client.zip", 200, client_package(), "application/zip");
  server.serve("/vc_redist.x86.exe", 200, signer_.signed_installer(), "application/octet-stream");
  write_manifest(R"({"clientDownloadUrl":")" + server.url("/client.zip") +
                 R"(","clientDownloadUrls":[")" + server.url("/unused.zip") +
                 R"("],"vcRedistUrl":")" + server.url("/vc_redist.x86.exe") +
                 R"(","clientPackageVersion":"2.3.4"})");
  const std::string target = (dir_ / "games/Quorvin").string();

  Status done = install_client(app_, ctx_, target);
  ASSERT_TRUE(done.ok()) << done.error().message();

  // The runtime download is reported with the client-package message, with percents from 84 to 92.
  expect_progress(app_, {{"Downloading client package...", 5, 5},
                         {"Downloading client package...", 5, 50, true},
                         {"Installing client files...", 55, 55},
                         {"Installing Visual C++ runtime...", 84, 84},
                         {"Downloading client package...", 84, 92, true},
                         {"Approve the VC++ runtime installer if Windows asks.", 92, 92},
                         {"Verifying installation...", 96, 96},
                         {"Ready to play.", 100, 100}});
  EXPECT_EQ(read_file(fs::path(target) / "connect.exe"), "connect");
  EXPECT_EQ(read_file(download_folder() / "quorvin-client.zip"), client_package());
  EXPECT_EQ(server.hits("/unused.zip"), 0);
  const fs::path installer = download_folder() / "vc_redist.x86.exe";
  // The installer is run elevated through powershell, and its path is passed last as $args[0]; the
  // script's exit code becomes the installer's exit code.
  EXPECT_EQ(powershell_arguments(),
            (std::vector<std::string>{
                "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                "$p = Start-Process -FilePath $args[0] -ArgumentList '/install /passive "
                "/norestart' -Verb RunAs -Wait -PassThru; exit $p.ExitCode",
                installer.string()}));

  // The new folder and the manifest's clientPackageVersion are kept in memory and also written to
  // the settings file.
  auto settings = ctx_.settings->lock();
  EXPECT_EQ(settings->client_folder, target);
  EXPECT_EQ(settings->installed_client_version, "2.3.4");
  Result<LauncherSettings> stored = load_launcher_settings(ctx_.paths);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->client_folder, target);
  EXPECT_EQ(stored->installed_client_version, "2.3.4");
}

// A zip under install_root/client is used before any URL, so the started server gets no hits and
// no download folder is made. A vcRedistUrl made only of spaces skips the runtime step, so
// powershell never runs. The %QUORVIN_INSTALL_ROOT% placeholder in the target is expanded from the
// environment.
TEST_F(InstallClient, BundledPackageWinsAndExpandsTheTarget) {
  testing::LoopbackServer server;
  write_file(ctx_.paths.install_root / "client/quorvin-client.zip", client_package());
  write_manifest(R"({"clientDownloadUrl":")" + server.url("/client.zip") +
                 R"(","vcRedistUrl":"  "})");
  ScopedEnv root("QUORVIN_INSTALL_ROOT", dir_.path().string());

  Status done = install_client(app_, ctx_, "%QUORVIN_INSTALL_ROOT%/games/X");
  ASSERT_TRUE(done.ok()) << done.error().message();
  expect_progress(app_, {{"Using bundled client package...", 18, 18},
                         {"Installing client files...", 55, 55},
                         {"Verifying installation...", 96, 96},
                         {"Ready to play.", 100, 100}});
  EXPECT_EQ(server.hits("/client.zip"), 0);
  EXPECT_FALSE(fs::exists(download_folder()));
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));
  EXPECT_EQ(ctx_.settings->lock()->client_folder, (dir_ / "games/X").string());
  // The manifest gives no clientPackageVersion, and the version stored is "1.0.0".
  EXPECT_EQ(ctx_.settings->lock()->installed_client_version, "1.0.0");
}

// The last directory entry's comment ends in bytes that read as a Zip64 locator pointing
// nowhere; the end record needs no Zip64 record, so the package installs as it is.
TEST_F(InstallClient, PackageWithAStrayZip64LocatorInstallsByteForByte) {
  test::ZipBuilder zip;
  const std::string connect = test::DataMaker(3).noise(70000);
  const std::string game = test::DataMaker(4).text(300000);
  zip.deflated("Client/connect.exe", connect);
  zip.stored("Client/game1127.dll", game).comment =
      "release build " + test::ZipBuilder::zip64_locator(0x0123456789ABCDEF);
  write_file(ctx_.paths.install_root / "client/quorvin-client.zip", zip.bytes());
  // An empty vcRedistUrl skips the runtime step.
  write_manifest(R"({"vcRedistUrl":""})");
  const fs::path target = dir_ / "games/Quorvin";

  Status done = install_client(app_, ctx_, target.string());
  ASSERT_TRUE(done.ok()) << done.error().message();
  // The top Client folder is stripped, so exactly the two files land directly in the target, with
  // their contents unchanged.
  EXPECT_EQ(test::read_tree(target),
            (std::map<std::string, std::string>{{"connect.exe", connect}, {"game1127.dll", game}}));
  EXPECT_EQ(ctx_.settings->lock()->client_folder, target.string());
}

TEST_F(InstallClient, PackageAndFolderFailures) {
  // /missing.zip is never served, so the server answers it with 404.
  testing::LoopbackServer server;
  server.serve("/good.zip", 200, client_package(), "application/zip");
  server.serve("/not-a-zip", 200, "not a zip", "application/zip");
  server.serve("/no-connect.zip", 200, client_package(false), "application/zip");
  const std::string target = (dir_ / "target").string();
  struct Case {
    std::string manifest;
    std::string target;
    std::string text;
  } cases[] = {
      {R"({"vcRedistUrl":""})", "", "Install folder is not set."},
      {R"({"vcRedistUrl":"","clientDownloadPage":"  https://drive.example/folder  "})", target,
       "No direct ZIP URL is configured. Open the download page, let Google Drive zip the "
       "folder, extract it, then select that client folder: https://drive.example/folder"},
      {R"({"vcRedistUrl":""})", target, "The client install package is not configured."},
      {R"({"vcRedistUrl":"","clientDownloadUrls":[")" + server.url("/missing.zip") + "\",\"" +
           server.url("/good.zip") + "\"]}",
       target,
       "HTTP status client error (404 Not Found) for url (" + server.url("/missing.zip") + ")"},
      {R"({"vcRedistUrl":"","clientDownloadUrl":")" + server.url("/not-a-zip") + "\"}", target,
       "invalid Zip archive: Could not find central directory end"},
      {R"({"vcRedistUrl":"","clientDownloadUrl":")" + server.url("/no-connect.zip") + "\"}",
       target, "Missing connect.exe. Install the DAoC client."},
      {R"({"vcRedistUrl":"","clientArchiveName":"a/b.zip","clientDownloadUrl":")" +
           server.url("/good.zip") + "\"}",
       target, "No such file or directory (os error 2)"},
      {R"({"vcRedistUrl":"","clientArchiveName":"a\\b.zip","clientDownloadUrl":")" +
           server.url("/good.zip") + "\"}",
       target, "No such file or directory (os error 2)"},
      // An empty name leaves the download folder itself as the package path.
      {R"({"vcRedistUrl":"","clientArchiveName":"","clientDownloadUrl":")" +
           server.url("/good.zip") + "\"}",
       target, "Is a directory (os error 21)"},
      {R"({"vcRedistUrl":"","clientArchiveName":"..\\escape.zip","clientDownloadUrl":")" +
           server.url("/good.zip") + "\"}",
       target,
       "The client archive name ..\\escape.zip does not name a file in the download folder."},
  };
  // The cases run in order against one fixture. When the first URL in a list fails, that failure
  // is reported and the later good URL is not tried. The escaping archive name is refused before
  // any download.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_manifest(c.manifest);
    Status done = install_client(app_, ctx_, c.target);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), c.text);
  }
  EXPECT_EQ(server.hits("/good.zip"), 3);  // only by the cases naming a sub-folder or no file
  EXPECT_FALSE(fs::exists(dir_ / "tmp" / "escape.zip"));
  // What the extraction wrote stays; the settings never changed.
  EXPECT_EQ(read_file(fs::path(target) / "game1127.dll"), "game");
  // No case gets as far as recording the folder, so both the in-memory settings and the settings
  // file stay untouched.
  EXPECT_EQ(ctx_.settings->lock()->client_folder, "");
  EXPECT_FALSE(fs::exists(ctx_.paths.settings_path));

  // A configuration that cannot be read wins over the empty folder.
  write_manifest("{broken");
  Status broken = install_client(app_, ctx_, "");
  ASSERT_FALSE(broken.ok());
  // rfind starting at position 0 only matches at the start, so this is a prefix check on the
  // message.
  EXPECT_EQ(broken.error().message().rfind("Could not read JSON config ", 0), 0u)
      << broken.error().message();
}

TEST_F(InstallClient, TargetThatIsAFile) {
  write_manifest(R"({"vcRedistUrl":""})");
  write_file(dir_ / "file", "x");
  // A path below a regular file cannot be created; the OS error text comes back with kind Io.
  Status done = install_client(app_, ctx_, (dir_ / "file/sub").string());
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(done.error().message(), "Not a directory (os error 20)");
}

TEST_F(InstallClient, RuntimeStepFailures) {
  // A zip directly in install_root is also taken as the bundled package, so the runtime step is
  // reached without any download.
  write_file(ctx_.paths.install_root / "quorvin-client.zip", client_package());
  testing::LoopbackServer server;
  const std::string signed_installer = signer_.signed_installer();
  write_manifest(R"({"vcRedistUrl":")" + server.url("/vc_redist.x86.exe") + "\"}");
  const fs::path installer = download_folder() / "vc_redist.x86.exe";
  const std::string target = (dir_ / "target").string();

  // An installer left from an earlier run is used without a download; unsigned, it is not run.
  write_file(installer, test::minimal_pe_image());
  // An installer already in the download folder is checked before use. The unsigned image fails
  // the check, and the message names the path and the reason.
  Status unsigned_run = install_client(app_, ctx_, target);
  ASSERT_FALSE(unsigned_run.ok());
  EXPECT_EQ(unsigned_run.error().kind(), LauncherError::Kind::User);
  EXPECT_EQ(unsigned_run.error().message(),
            "VC++ runtime installer " + installer.string() +
                " did not pass the signature check (no signature found) and was not run.");
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));
  EXPECT_EQ(server.hits("/vc_redist.x86.exe"), 0);

  // A damaged signed file fails the same way.
  std::string damaged = signed_installer;
  // Changes one byte of the signed file after signing, so the content no longer matches its
  // signature.
  damaged[0x200] = '\x90';
  write_file(installer, damaged);
  Status damaged_run = install_client(app_, ctx_, target);
  ASSERT_FALSE(damaged_run.ok());
  EXPECT_EQ(damaged_run.error().message(),
            "VC++ runtime installer " + installer.string() +
                " did not pass the signature check (the file does not match its signature) and "
                "was not run.");
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));

  // Signed by an authority outside the trust store.
  write_file(installer, signed_installer);
  {
    // An empty trust store holds no authority for the signature to lead to. The message is matched
    // by search because it also contains the installer path.
    ScopedEnv other_store("SSL_CERT_FILE", (dir_ / "empty-store.pem").string());
    write_file(dir_ / "empty-store.pem", "");
    Status untrusted = install_client(app_, ctx_, target);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error().message().find("(the signature does not lead to a trusted "
                                               "certificate)"),
              std::string::npos)
        << untrusted.error().message();
  }
  EXPECT_FALSE(fs::exists(dir_ / "powershell.log"));

  write_file(installer, signed_installer);
  {
    // The signature now passes, so the fake installer runs and its exit code 1 is reported.
    ScopedEnv code("QUORVIN_FAKE_POWERSHELL_EXIT", "1");
    Status failed = install_client(app_, ctx_, target);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(),
              "VC++ runtime installer did not complete successfully (exit code 1).");
  }
  {
    // Only the signature checker is left on PATH.
    fs::create_directories(dir_ / "checker-only");
    // The signature check still finds osslsigncode, but starting powershell fails with "program
    // not found".
    fs::create_symlink("/usr/bin/osslsigncode", dir_ / "checker-only/osslsigncode");
    ScopedEnv no_powershell("PATH", (dir_ / "checker-only").string());
    Status failed = install_client(app_, ctx_, target);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "Could not start VC++ runtime installer: program not found");
  }
  // The download fails with the server's status when no installer is there yet.
  fs::remove(installer);
  Status missing = install_client(app_, ctx_, target);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "HTTP status client error (404 Not Found) for url (" +
                                           server.url("/vc_redist.x86.exe") + ")");
  EXPECT_EQ(ctx_.settings->lock()->client_folder, "");
}

TEST(VcRuntimeExitCode, AcceptedCodesAndSignedText) {
  // Exit codes 0, 3010 and 1638 all count as success.
  for (int code : {0, 3010, 1638}) EXPECT_TRUE(check_vc_runtime_exit_code(code).ok()) << code;
  // 0xC0000005 read as a signed 32-bit value is -1073741819, and that signed value is what the
  // message prints.
  Status access_violation = check_vc_runtime_exit_code(static_cast<std::int32_t>(0xC0000005u));
  ASSERT_FALSE(access_violation.ok());
  EXPECT_EQ(access_violation.error().kind(), LauncherError::Kind::User);
  EXPECT_EQ(access_violation.error().message(),
            "VC++ runtime installer did not complete successfully (exit code -1073741819).");
}

TEST_F(InstallClient, FailedSettingsWriteKeepsTheNewValuesInMemory) {
  write_file(ctx_.paths.install_root / "quorvin-client.zip", client_package());
  write_manifest(R"({"vcRedistUrl":""})");
  // A regular file sits where the data folder should be, so writing the settings file fails with
  // kind Io after verification. The events therefore stop before "Ready to play.".
  write_file(dir_ / "data", "a file where the data folder belongs");
  const std::string target = (dir_ / "target").string();
  Status done = install_client(app_, ctx_, target);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), LauncherError::Kind::Io);
  expect_progress(app_, {{"Using bundled client package...", 18, 18},
                         {"Installing client files...", 55, 55},
                         {"Verifying installation...", 96, 96}});
  // The in-memory settings were updated before the write failed, so they keep the new folder and
  // version.
  EXPECT_EQ(ctx_.settings->lock()->client_folder, target);
  EXPECT_EQ(ctx_.settings->lock()->installed_client_version, "1.0.0");
}

TEST_F(InstallClient, OverlappingRunsAreRefusedUntilTheFirstEnds) {
  write_file(ctx_.paths.install_root / "quorvin-client.zip", client_package());
  // A signed installer is already in place, so the runtime step does not download; the vcRedistUrl
  // is never fetched.
  write_file(download_folder() / "vc_redist.x86.exe", signer_.signed_installer());
  write_manifest(R"({"vcRedistUrl":"http://127.0.0.1:9/unused"})");
  const std::string target = (dir_ / "target").string();

  // Starts as an error, so the assertion after join fails if the thread never assigns a result.
  Status first = LauncherError::other("not run");
  {
    ScopedEnv wait("QUORVIN_FAKE_POWERSHELL_WAIT", "1");
    std::thread running([&] { first = install_client(app_, ctx_, target); });
    // The first run is inside the runtime step once the fake installer has started.
    for (int i = 0; i < 500 && !fs::exists(dir_ / "powershell.log"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    RecordingApp other;
    // A separate RecordingApp shows that the refused run sends no progress events at all.
    Status second = install_client(other, ctx_, target);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind(), LauncherError::Kind::User);
    EXPECT_EQ(second.error().message(),
              "The client installation is already running. Try again when it has finished.");
    EXPECT_TRUE(other.events().empty());
    // Creating the gate file lets the fake installer exit 0, so the first run can finish.
    write_file(dir_ / "gate", "");
    running.join();
  }
  ASSERT_TRUE(first.ok()) << first.error().message();

  // Free again after a success, and after a failure.
  EXPECT_EQ(install_client(app_, ctx_, "").error().message(), "Install folder is not set.");
  Status again = install_client(app_, ctx_, target);
  EXPECT_TRUE(again.ok()) << again.error().message();
}

}  // namespace
}  // namespace quorvin
