/*
 * Implements the four windowless checks. self_test_option picks a check from the first argument
 * and run_self_test dispatches to it. Each check returns a SelfTestOutcome with standard output
 * text or standard error text, each ending in a line feed. Verify, launch and install judge a
 * folder through verify_client_folder against the built-in manifest. Bootstrap resolves the real
 * paths and loads the manifest, settings and server file, stopping at the first failure.
 */
#include "app/self_test.h"

#include <filesystem>
#include <system_error>

#include "app/path_resolution.h"
#include "base/utf8.h"
#include "config/client_manifest.h"
#include "config/document_loaders.h"
#include "config/server_config.h"
#include "install/archive_extraction.h"
#include "install/client_status.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
#include "launch/launch_plan.h"
#include "platform/path_text.h"
#include "settings/settings_file.h"

namespace quorvin {

namespace {

// The exit code defaults to 0; verify passes 1 when the folder is not ready, so its JSON is still
// printed.
SelfTestOutcome success(std::string json, int exit_code = 0) {
  return {exit_code, json + "\n", {}};
}

SelfTestOutcome failure(const std::string& text) { return {1, {}, text + "\n"}; }

SelfTestOutcome failure(const LauncherError& error) {
  return failure(display_launcher_error(error));
}

// The native path bytes are made valid UTF-8, with bad sequences replaced, so the JSON output
// stays well-formed.
std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

SelfTestOutcome verify(const std::vector<std::string>& args) {
  // args[0] is the program and args[1] the option, so the folder is args[2]; fewer than three
  // entries means the folder is missing.
  if (args.size() < 3) return failure("Usage: --self-test-verify <target-folder>");
  ClientStatus status = verify_client_folder(args[2], default_client_manifest());
  return success(json::to_json(status, json::Style::Pretty), status.ok ? 0 : 1);
}

SelfTestOutcome launch(const std::vector<std::string>& args) {
  // Needs five entries: program, option, folder, username and password.
  if (args.size() < 5) {
    return failure("Usage: --self-test-launch <target-folder> <username> <password>");
  }
  ClientStatus status = verify_client_folder(args[2], default_client_manifest());
  if (!status.ok) return failure(status.message);
  // Only the username goes on to the plan; the programs come from the verified folder.
  return success(launch_plan_text(status, args[3]));
}

SelfTestOutcome bootstrap() {
  // No extra folders are given, so the candidates are the executable's folder and its ancestors
  // only.
  auto paths = resolve_launcher_paths({});
  if (!paths) return failure(paths.error());
  auto manifest = load_client_manifest(*paths);
  if (!manifest) return failure(manifest.error());
  auto settings = load_launcher_settings(*paths);
  if (!settings) return failure(settings.error());
  auto server = load_server_config(paths->server_path);
  if (!server) return failure(server.error());

  json::Value::Object report;
  report["install_root"] = path_text(paths->install_root);
  report["manifest_client_name"] = manifest->client_name;
  report["manifest_path"] = path_text(paths->manifest_path);
  report["server"] = server_config_to_value(*server);
  report["server_path"] = path_text(paths->server_path);
  report["settings_client_folder"] = settings->client_folder;
  report["settings_path"] = path_text(paths->settings_path);
  return success(json::write(json::Value(std::move(report)), json::Style::Pretty));
}

SelfTestOutcome install(const std::vector<std::string>& args) {
  if (args.size() < 4) return failure("Usage: --self-test-install <zip> <target-folder>");
  const std::string& archive = args[2];
  const std::string& target = args[3];
  // The target is converted from Windows-style text for creating the folder and extracting into
  // it, while verification below gets the original string.
  const std::filesystem::path target_path = path_from_windows_text(target);
  std::error_code error;
  // An empty target names the current folder, which exists: nothing to create.
  if (!target_path.empty()) std::filesystem::create_directories(target_path, error);
  if (error) return failure(LauncherError::io(error));
  if (auto extracted = extract_client_archive(archive, target_path); !extracted) {
    return failure(extracted.error());
  }
  ClientStatus status = verify_client_folder(target, default_client_manifest());
  if (!status.ok) return failure(status.message);
  return success(json::to_json(status, json::Style::Pretty));
}

}  // namespace

std::string launch_plan_text(const ClientStatus& status, const std::string& username) {
  const LaunchPlan plan = build_launch_plan(status.connect_exe.value_or(""),
                                            status.game_dll.value_or(""), "127.0.0.1", username,
                                            kPasswordMask);
  json::Value::Array arguments(plan.arguments.begin(), plan.arguments.end());
  json::Value::Object report;
  report["arguments"] = std::move(arguments);
  report["connect_exe"] = path_text(plan.program);
  report["working_directory"] = path_text(plan.working_directory);
  return json::write(json::Value(std::move(report)), json::Style::Pretty);
}

std::optional<SelfTestOption> self_test_option(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& option = args[1];
  if (option == "--self-test-verify") return SelfTestOption::Verify;
  if (option == "--self-test-launch") return SelfTestOption::Launch;
  if (option == "--self-test-bootstrap") return SelfTestOption::Bootstrap;
  if (option == "--self-test-install") return SelfTestOption::Install;
  return std::nullopt;
}

SelfTestOutcome run_self_test(SelfTestOption option, const std::vector<std::string>& args) {
  switch (option) {
    case SelfTestOption::Verify: return verify(args);
    case SelfTestOption::Launch: return launch(args);
    case SelfTestOption::Bootstrap: return bootstrap();
    case SelfTestOption::Install: return install(args);
  }
  // Each enumerator returns inside the switch, so this answers only an out-of-range value cast to
  // the enum.
  return failure("unknown self-test option");
}

}  // namespace quorvin
