/*
 * Judges a client folder in stages: the folder must exist, then connect.exe, then a game library.
 * The library search has three tiers and stops at the first hit. Any failed stage returns a
 * refused status with one fixed message and no paths. On success, the message names the library's
 * file, and both paths are given as UTF-8 text. record_spec maps the four fields to their JSON
 * names.
 */
#include "install/client_status.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "config/env_placeholders.h"
#include "platform/path_text.h"

namespace quorvin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderNotFound = "Client folder not found.";
constexpr const char* kMissingConnect = "Missing connect.exe. Install the DAoC client.";
constexpr const char* kMissingGameLibrary = "Missing game1127.dll or compatible game DLL.";

// Metadata is read following links; a path whose metadata cannot be read counts as absent.
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_existing_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool names_a_library(std::string_view name) {
  return name.size() >= 4 && equals_ignore_ascii_case(name.substr(name.size() - 4), ".dll");
}

// A refusal leaves both paths empty, so `ok` stays false exactly when the paths are absent.
ClientStatus refused(const char* message) { return {false, message, std::nullopt, std::nullopt}; }

// The first library of the manifest's lists present in the folder, in list order.
std::optional<fs::path> listed_library(const fs::path& folder, const ClientManifest& manifest) {
  // Alternate libraries are tried before required files. Names that are empty or do not end in
  // ".dll" are skipped without any disk check.
  for (const auto* names : {&manifest.alternate_game_dlls, &manifest.required_files}) {
    for (const std::string& name : *names) {
      if (name.empty() || !names_a_library(name)) continue;
      fs::path candidate = folder / path_from_windows_text(name);
      if (is_existing_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// The first folder entry, in the order the system lists them, named game*.dll in any ASCII
// case. Only the name counts, not the kind of entry.
std::optional<fs::path> listed_entry_library(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // increment(error) sets the error on failure, so a listing that breaks partway ends the search
  // quietly with whatever was seen.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().native();
    // Names that are not valid UTF-8 are skipped before lowercasing. "GAME1127.DLL" lowers to
    // "game1127.dll" and matches, and so does "game.dll".
    if (!is_valid_utf8(name)) continue;
    std::string lower = to_ascii_lower(name);
    if (lower.starts_with("game") && lower.ends_with(".dll")) return folder / it->path().filename();
  }
  return std::nullopt;
}

}  // namespace

const json::RecordSpec<ClientStatus>& record_spec(std::type_identity<ClientStatus>) {
  static constexpr json::Field<ClientStatus> kFields[] = {
      json::field<&ClientStatus::ok>("ok"),
      json::field<&ClientStatus::message>("message"),
      json::field<&ClientStatus::connect_exe>("connect_exe"),
      json::field<&ClientStatus::game_dll>("game_dll"),
  };
  static constexpr json::RecordSpec<ClientStatus> kSpec{"ClientStatus", kFields};
  return kSpec;
}

ClientStatus verify_client_folder(std::string_view folder, const ClientManifest& manifest) {
  const fs::path folder_path = path_from_windows_text(expand_env_placeholders(folder));
  // Blank or whitespace-only input is refused, whatever its expanded path would name.
  if (trim(folder).empty() || !is_existing_folder(folder_path)) return refused(kFolderNotFound);

  const fs::path connect_exe = folder_path / "connect.exe";
  if (!is_existing_file(connect_exe)) return refused(kMissingConnect);

  std::optional<fs::path> library;
  // game1127.dll is checked first, so it wins over any listed or scanned library.
  if (fs::path preferred = folder_path / "game1127.dll"; is_existing_file(preferred)) {
    library = preferred;
  }
  if (!library) library = listed_library(folder_path, manifest);
  if (!library) library = listed_entry_library(folder_path);
  if (!library) return refused(kMissingGameLibrary);

  // The message carries only the file name, for example "Ready: game1127.dll".
  return {true, "Ready: " + path_to_utf8_lossy(library->filename()),
          path_to_utf8_lossy(connect_exe), path_to_utf8_lossy(*library)};
}

}  // namespace quorvin
