#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/tcp_connect.h"

namespace quorvin {

inline constexpr std::chrono::milliseconds kGamePortCheckLimit{3000};

struct GamePortCheck {
  bool reachable = false;
  std::optional<std::uint64_t> latency_ms;  // present exactly when reachable
};

// A name lookup of the system resolver (or a stand-in for tests).
using HostResolver = std::function<Result<std::vector<platform::SocketAddress>>(
    const std::string& host, std::uint16_t port)>;

// Whether the game port accepts a TCP connection. The host is game_host_argument of `host`
// (a blank host is 127.0.0.1); a port of 0 makes no attempt. One deadline of `limit` covers
// the name lookup (an address literal needs none) and every address tried in the resolver's
// order. A lookup still running at the deadline is left to finish on its own thread and its
// result dropped. On success the connection is closed at once and the latency is the whole
// time taken, close included, in whole milliseconds. Every failure is only an unreachable port.
GamePortCheck check_game_port(std::string_view host, std::uint16_t port,
                              std::chrono::milliseconds limit = kGamePortCheckLimit,
                              HostResolver resolver = platform::resolve_host);

}  // namespace quorvin
