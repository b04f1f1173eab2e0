#pragma once

// TCP endpoints on 127.0.0.1 for tests of connection checks: a port that accepts, a port where
// nothing listens, and a port whose accept queue is full so that new connections hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quorvin::testing {

inline int loopback_socket_on(std::uint16_t port, sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return fd;
}

// A listening socket on an ephemeral port of 127.0.0.1. The kernel completes connections to it
// without the test accepting them (up to the backlog).
class TcpListener {
 public:
  explicit TcpListener(int backlog = 16) {
    sockaddr_in address;
    fd_ = loopback_socket_on(0, address);
    port_ = ntohs(address.sin_port);
    if (::listen(fd_, backlog) != 0) throw std::runtime_error("cannot listen");
  }
  ~TcpListener() {
    for (int fd : clients_) ::close(fd);
    ::close(fd_);
  }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  std::uint16_t port() const { return port_; }

  // Connects clients that are never accepted until one of them stays unanswered: from then on
  // the kernel drops new connection requests and a connect attempt waits.
  void fill_accept_queue() {
    for (int i = 0; i < 64; ++i) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      clients_.push_back(fd);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd entry{fd, POLLOUT, 0};
      if (::poll(&entry, 1, 200) == 0) return;
    }
    throw std::runtime_error("the accept queue never filled");
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> clients_;
};

// A port of 127.0.0.1 where nothing listens: connections to it are refused.
inline std::uint16_t refused_tcp_port() {
  sockaddr_in address;
  const int fd = loopback_socket_on(0, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace quorvin::testing
