#pragma once

// PLACEHOLDER until the client installation lands: the record and the declaration are final,
// verify_client_folder below does not check anything yet.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/client_manifest.h"
#include "json/record.h"

namespace quorvin {

// The verdict on a client folder.
struct ClientStatus {
  bool ok = false;
  std::string message;
  std::optional<std::string> connect_exe;
  std::optional<std::string> game_dll;

  bool operator==(const ClientStatus&) const = default;
};

const json::RecordSpec<ClientStatus>& record_spec(std::type_identity<ClientStatus>);

// Decides whether `folder` (may hold %NAME% placeholders) holds a client that can be started.
ClientStatus verify_client_folder(std::string_view folder, const ClientManifest& manifest);

}  // namespace quorvin
