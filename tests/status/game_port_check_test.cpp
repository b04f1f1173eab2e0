/*
 * Checks check_game_port, which trims the host and connects to address literals without the
 * resolver. Other names go through the supplied resolver, and each returned address is tried under
 * one shared deadline. It reports reachability with a latency, and port 0 ends the check before
 * any lookup. A lookup that outlasts the deadline is abandoned while its thread finishes on its
 * own. parse_ip_literal is also checked to accept bare IPv4 and IPv6 addresses only.
 */
#include "status/game_port_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/tcp_listener.h"

namespace quorvin {
namespace {

using platform::SocketAddress;
using testing::refused_tcp_port;
using testing::TcpListener;

// The literal always parses, so the result is dereferenced directly.
SocketAddress loopback(std::uint16_t port) { return *platform::parse_ip_literal("127.0.0.1", port); }

// A resolver that must not be asked.
Result<std::vector<SocketAddress>> no_lookup(const std::string& host, std::uint16_t) {
  // A call here is recorded as a test failure; the returned error only satisfies the signature.
  ADD_FAILURE() << "unexpected lookup of " << host;
  return LauncherError::io("no lookup");
}

TEST(GamePortCheck, ListeningPortIsReachableWithALatency) {
  TcpListener listener;
  for (const char* host : {"127.0.0.1", "  127.0.0.1\t", "", "0.0.0.0"}) {
    const GamePortCheck check = check_game_port(host, listener.port(), kGamePortCheckLimit, no_lookup);
    EXPECT_TRUE(check.reachable) << '"' << host << '"';
    EXPECT_TRUE(check.latency_ms.has_value()) << '"' << host << '"';
  }
}

TEST(GamePortCheck, RefusedPortOrPortZeroIsUnreachable) {
  const GamePortCheck refused =
      check_game_port("127.0.0.1", refused_tcp_port(), kGamePortCheckLimit, no_lookup);
  EXPECT_FALSE(refused.reachable);
  EXPECT_FALSE(refused.latency_ms.has_value());

  // Port 0: no attempt, not even a lookup.
  const GamePortCheck zero = check_game_port("game.example", 0, kGamePortCheckLimit, no_lookup);
  EXPECT_FALSE(zero.reachable);
  EXPECT_FALSE(zero.latency_ms.has_value());
}

TEST(GamePortCheck, NamesGoThroughTheResolverAndEveryAddressIsTried) {
  TcpListener listener;
  const std::uint16_t refused = refused_tcp_port();
  std::string asked_host;
  std::uint16_t asked_port = 0;
  const GamePortCheck check = check_game_port(
      " game.example ", listener.port(), kGamePortCheckLimit,
      [&](const std::string& host, std::uint16_t port) -> Result<std::vector<SocketAddress>> {
        // The resolver receives the trimmed host and the requested port.
        asked_host = host;
        asked_port = port;
        // The first address refuses, the second accepts.
        return std::vector<SocketAddress>{loopback(refused), loopback(port)};
      });
  EXPECT_TRUE(check.reachable);
  EXPECT_EQ(asked_host, "game.example");
  EXPECT_EQ(asked_port, listener.port());

  const GamePortCheck failed_lookup = check_game_port(
      "nowhere.example", listener.port(), kGamePortCheckLimit,
      [](const std::string&, std::uint16_t) -> Result<std::vector<SocketAddress>> {
        return LauncherError::io("failed to lookup address information");
      });
  // A failed lookup gives an unreachable result with no latency.
  EXPECT_FALSE(failed_lookup.reachable);
  EXPECT_FALSE(failed_lookup.latency_ms.has_value());
}

TEST(GamePortCheck, SystemResolverGivesLocalhost) {
  TcpListener listener;
  Result<std::vector<SocketAddress>> found = platform::resolve_host("localhost", listener.port());
  ASSERT_TRUE(found.ok()) << found.error().message();
  // The two-argument overload uses the system resolver and the default limit.
  EXPECT_TRUE(check_game_port("localhost", listener.port()).reachable);
  // Names under the reserved .invalid domain do not resolve.
  EXPECT_FALSE(platform::resolve_host("no-such-host.invalid", 1).ok());
}

TEST(GamePortCheck, ALookupPastTheDeadlineIsLeftBehind) {
  // The lookup answers only once the test lets it, after the check has given up.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> answered = false;
  };
  // Shared ownership lets the resolver thread outlive this call, because the check returns while
  // the lambda still waits.
  auto gate = std::make_shared<Gate>();
  TcpListener listener;
  const GamePortCheck check = check_game_port(
      "slow.example", listener.port(), std::chrono::milliseconds(100),
      [gate](const std::string&, std::uint16_t port) -> Result<std::vector<SocketAddress>> {
        std::unique_lock lock(gate->mutex);
        // The wait is bounded so the abandoned thread still ends if the gate is never opened.
        gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        gate->answered = true;
        return std::vector<SocketAddress>{loopback(port)};
      });
  EXPECT_FALSE(check.reachable);
  // The check returned before the lookup answered, so it did not wait for it.
  EXPECT_FALSE(gate->answered);
  {
    std::lock_guard lock(gate->mutex);
    // Opening the gate releases the abandoned lookup thread.
    gate->open = true;
  }
  gate->opened.notify_all();
}

TEST(GamePortCheck, AConnectionThatHangsEndsAtTheDeadline) {
  TcpListener listener(0);
  // With the accept queue filled, further connects stay pending instead of being refused.
  listener.fill_accept_queue();
  const GamePortCheck check = check_game_port("127.0.0.1", listener.port(),
                                              std::chrono::milliseconds(300), no_lookup);
  EXPECT_FALSE(check.reachable);
  EXPECT_FALSE(check.latency_ms.has_value());

  // The deadline covers every address: after a hanging one, an answering one is not reached.
  TcpListener answering;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  const SocketAddress addresses[] = {loopback(listener.port()), loopback(answering.port())};
  EXPECT_FALSE(platform::connect_and_close(addresses, deadline));
}

TEST(ParseIpLiteral, AddressLiteralsOnly) {
  const auto v4 = platform::parse_ip_literal("10.0.0.5", 7);
  ASSERT_TRUE(v4.has_value());
  EXPECT_FALSE(v4->ipv6);
  EXPECT_EQ(v4->port, 7);
  // For IPv4 the four octets fill the first four bytes of `ip`.
  EXPECT_EQ((std::vector<int>(v4->ip.begin(), v4->ip.begin() + 4)), (std::vector<int>{10, 0, 0, 5}));
  const auto v6 = platform::parse_ip_literal("::1", 7);
  ASSERT_TRUE(v6.has_value());
  EXPECT_TRUE(v6->ipv6);
  EXPECT_EQ(v6->ip[15], 1);
  // Names, short forms, bracketed IPv6, trailing spaces and the empty string are all rejected.
  for (const char* other : {"localhost", "10.0.0", "[::1]", "10.0.0.5 ", ""}) {
    EXPECT_FALSE(platform::parse_ip_literal(other, 7).has_value()) << other;
  }
}

}  // namespace
}  // namespace quorvin
