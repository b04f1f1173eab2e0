#pragma once

#include <chrono>

#include "config/client_manifest.h"
#include "config/server_config.h"
#include "status/game_port_check.h"
#include "status/server_status.h"
#include "status/status_document.h"

namespace quorvin {

// The time limits of the two checks of a probe.
struct ProbeLimits {
  std::chrono::milliseconds game_port = kGamePortCheckLimit;
  std::chrono::milliseconds status_document = kStatusDocumentLimit;
};

// Probes the shard: the game port of the effective `target` (its host and tcpPort), then the
// status document at the manifest's `statusUrl`, one after the other. Never fails: every
// problem shows as a false flag, an absent latency or a default value.
ServerStatus probe_server_status(const ServerConfig& target, const ClientManifest& manifest,
                                 const ProbeLimits& limits = {});

// The probe's result from the outcome of its two checks. Without a document the shard is up
// exactly when its game port answered and the target's name is shown; with one, the document
// alone decides (its online, serverUp or serverStatus), and its players, roster, serverName or
// name, gameType and uptime fill the rest. `checked_at` is taken at the end.
ServerStatus assemble_server_status(const ServerConfig& target, const GamePortCheck& game_port,
                                    const StatusDocumentCheck& status_document);

}  // namespace quorvin
