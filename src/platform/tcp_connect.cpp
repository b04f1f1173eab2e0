/*
 * Resolves host names and tests reachability by opening and closing TCP connections, all bounded
 * by one steady-clock deadline. Addresses travel as `SocketAddress` values, converted to and from
 * sockaddr structures at the system calls. `connect_and_close` tries them in order with
 * non-blocking sockets and poll, so each attempt can stop at the shared deadline.
 */
#include "platform/tcp_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvin::platform {

namespace {

using Clock = std::chrono::steady_clock;

SocketAddress from_sockaddr(const sockaddr* address) {
  SocketAddress result;
  // Only AF_INET6 is tested here; every other family is read as IPv4, which matches `resolve_host`
  // keeping only AF_INET and AF_INET6 entries.
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    result.ipv6 = true;
    std::memcpy(result.ip.data(), &v6->sin6_addr, 16);
    result.port = ntohs(v6->sin6_port);
    result.scope_id = v6->sin6_scope_id;
  } else {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    std::memcpy(result.ip.data(), &v4->sin_addr, 4);
    result.port = ntohs(v4->sin_port);
  }
  return result;
}

socklen_t to_sockaddr(const SocketAddress& address, sockaddr_storage& storage) {
  // Zeroing the storage clears the fields not set below, such as sin6_flowinfo.
  storage = {};
  if (address.ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    std::memcpy(&v6->sin6_addr, address.ip.data(), 16);
    v6->sin6_port = htons(address.port);
    v6->sin6_scope_id = address.scope_id;
    return sizeof(sockaddr_in6);
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  v4->sin_family = AF_INET;
  std::memcpy(&v4->sin_addr, address.ip.data(), 4);
  v4->sin_port = htons(address.port);
  return sizeof(sockaddr_in);
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends before it.
int remaining_ms(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // The count is capped at one billion milliseconds so it fits the int that poll takes.
  return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

enum class Attempt { Connected, Failed, OutOfTime };

Attempt try_connect(const SocketAddress& address, Clock::time_point deadline) {
  sockaddr_storage storage;
  const socklen_t length = to_sockaddr(address, storage);
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Attempt::Failed;
  Attempt outcome = Attempt::Failed;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    outcome = Attempt::Connected;
  } else if (errno == EINPROGRESS) {
    while (true) {
      const int wait = remaining_ms(deadline);
      if (wait == 0) {
        outcome = Attempt::OutOfTime;
        break;
      }
      pollfd entry{fd, POLLOUT, 0};
      const int ready = ::poll(&entry, 1, wait);
      // An interrupted poll is retried, with the time left worked out again.
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        outcome = ready == 0 ? Attempt::OutOfTime : Attempt::Failed;
        break;
      }
      int error = 0;
      socklen_t error_length = sizeof error;
      // Writability alone does not mean success. SO_ERROR holds the connection's result, and a
      // nonzero value leaves the outcome Failed.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_length) == 0 && error == 0) {
        outcome = Attempt::Connected;
      }
      break;
    }
  }
  ::close(fd);
  return outcome;
}

}  // namespace

std::optional<SocketAddress> parse_ip_literal(std::string_view host, std::uint16_t port) {
  const std::string text(host);
  SocketAddress address;
  address.port = port;
  // The IPv4 form is tried first; inet_pton writes 4 bytes into `ip` for it and 16 bytes for IPv6.
  if (::inet_pton(AF_INET, text.c_str(), address.ip.data()) == 1) return address;
  if (::inet_pton(AF_INET6, text.c_str(), address.ip.data()) == 1) {
    address.ipv6 = true;
    return address;
  }
  return std::nullopt;
}

Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    // EAI_SYSTEM means the reason is in errno rather than in the getaddrinfo code.
    std::string reason = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return LauncherError::io("failed to lookup address information: " + reason);
  }
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // Entries of other families are skipped, so an answer with neither family fails below.
    if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
      addresses.push_back(from_sockaddr(entry->ai_addr));
    }
  }
  ::freeaddrinfo(found);
  if (addresses.empty()) return LauncherError::io("could not resolve to any address");
  return addresses;
}

bool connect_and_close(std::span<const SocketAddress> addresses, Clock::time_point deadline) {
  for (const SocketAddress& address : addresses) {
    if (Clock::now() >= deadline) return false;
    // OutOfTime ends the search, since later addresses would have no time left. Failed moves on to
    // the next address.
    switch (try_connect(address, deadline)) {
      case Attempt::Connected: return true;
      case Attempt::OutOfTime: return false;
      case Attempt::Failed: break;
    }
  }
  return false;
}

}  // namespace quorvin::platform
