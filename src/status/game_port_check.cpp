#include "status/game_port_check.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "config/server_config.h"

namespace quorvin {

namespace {

using Clock = std::chrono::steady_clock;

// The addresses of `host`: an address literal directly, else the resolver's answer if it comes
// before the deadline. The lookup runs on a thread of its own, which outlives this call when
// the deadline passes first.
std::optional<std::vector<platform::SocketAddress>> addresses_until(
    const std::string& host, std::uint16_t port, Clock::time_point deadline,
    const HostResolver& resolver) {
  if (auto literal = platform::parse_ip_literal(host, port)) {
    return std::vector<platform::SocketAddress>{*literal};
  }
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<std::vector<platform::SocketAddress>>> result;
  };
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, resolver, host, port] {
      auto result = resolver(host, port);
      std::lock_guard guard(lookup->mutex);
      lookup->result.emplace(std::move(result));
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread for the lookup: the check fails like a lookup would
  }
  std::unique_lock guard(lookup->mutex);
  if (!lookup->done.wait_until(guard, deadline, [&] { return lookup->result.has_value(); })) {
    return std::nullopt;
  }
  if (!lookup->result->ok()) return std::nullopt;
  return std::move(*lookup->result).value();
}

}  // namespace

GamePortCheck check_game_port(std::string_view host, std::uint16_t port,
                              std::chrono::milliseconds limit, HostResolver resolver) {
  if (port == 0) return {};
  // Never blank: a blank host stands for 127.0.0.1.
  const std::string target = game_host_argument(host);
  const auto started = Clock::now();
  const auto deadline = started + limit;
  const auto addresses = addresses_until(target, port, deadline, resolver);
  if (!addresses || !platform::connect_and_close(*addresses, deadline)) return {};
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  return {true, static_cast<std::uint64_t>(elapsed.count())};
}

}  // namespace quorvin
