#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/client_manifest.h"
#include "json/record.h"

namespace quorvin {

// The verdict on a client folder: `ok` exactly when both paths are present.
struct ClientStatus {
  bool ok = false;
  std::string message;
  std::optional<std::string> connect_exe;
  std::optional<std::string> game_dll;

  bool operator==(const ClientStatus&) const = default;
};

const json::RecordSpec<ClientStatus>& record_spec(std::type_identity<ClientStatus>);

// Decides whether `folder` (may hold %NAME% placeholders) holds a client that can be started:
// an existing folder with connect.exe and a game library (game1127.dll, else the first of the
// manifest's alternate libraries and required files ending in ".dll" that exists, else the
// first folder entry named game*.dll). Only reads the file system and never fails.
ClientStatus verify_client_folder(std::string_view folder, const ClientManifest& manifest);

}  // namespace quorvin
