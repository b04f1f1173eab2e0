#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvin::platform {

// An IPv4 or IPv6 address with a port.
struct SocketAddress {
  bool ipv6 = false;
  std::array<std::uint8_t, 16> ip{};  // IPv4 uses the first four bytes
  std::uint16_t port = 0;
  std::uint32_t scope_id = 0;

  bool operator==(const SocketAddress&) const = default;
};

// An IPv4 dotted-quad or IPv6 address literal with `port`; nullopt for any other text.
std::optional<SocketAddress> parse_ip_literal(std::string_view host, std::uint16_t port);

// Looks `host` up through the system resolver and returns its stream addresses in the order
// the resolver gives them. Blocks for as long as the resolver takes. Fails (`Io`) when the
// lookup fails or yields no address.
Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port);

// Tries the addresses one after another, in order, until one accepts a TCP connection, which
// is closed at once without sending anything. The deadline covers every attempt together.
// True when one connected before the deadline.
bool connect_and_close(std::span<const SocketAddress> addresses,
                       std::chrono::steady_clock::time_point deadline);

}  // namespace quorvin::platform
