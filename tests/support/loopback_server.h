#pragma once

// An HTTP server on 127.0.0.1 inside the test process, for tests of everything that fetches.
// Routes can be added at any time; each request of a route is counted.
//
//   quorvin::testing::LoopbackServer server;
//   server.serve("/config.json", 200, R"({"news":[]})");
//   fetch(server.url("/config.json"));
//   EXPECT_EQ(server.hits("/config.json"), 1);

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace quorvin::testing {

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer() {
    // Requests to this server must never go through a proxy named by the environment.
    ::setenv("no_proxy", "127.0.0.1,localhost", 0);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 0);
    server_.set_keep_alive_timeout(1);
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      dispatch(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server cannot bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already running.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  void route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }

  // A fixed response. An empty content type sends no Content-Type header; any other value is
  // sent exactly as given.
  void serve(const std::string& path, int status, std::string body,
             std::string content_type = "application/json") {
    route(path, [=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      if (!content_type.empty()) response.set_header("Content-Type", content_type);
      response.body = body;
    });
  }

  void redirect(const std::string& path, int status, std::string location) {
    route(path, [=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_header("Location", location);
    });
  }

  // Answers only after `delay` (the head is late).
  void serve_late(const std::string& path, std::chrono::milliseconds delay, int status,
                  std::string body, std::string content_type = "application/json") {
    route(path, [=, this](const httplib::Request&, httplib::Response& response) {
      pause(delay);
      response.status = status;
      response.set_header("Content-Type", content_type);
      response.body = body;
    });
  }

  // Sends the head and `first` at once, then `rest` after `delay`; the announced length
  // covers both.
  void serve_slow_body(const std::string& path, std::string first, std::chrono::milliseconds delay,
                       std::string rest, std::string content_type = "application/json") {
    route(path, [=, this](const httplib::Request&, httplib::Response& response) {
      response.status = 200;
      response.set_content_provider(
          first.size() + rest.size(), content_type,
          [=, this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0 && !first.empty()) return sink.write(first.data(), first.size());
            pause(delay);
            return sink.write(rest.data(), rest.size());
          });
    });
  }

  // Requests received for `path` so far.
  int hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }

  // Sleeps for `duration` inside a handler, ending early when the server shuts down.
  void pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, duration, [this] { return stopping_; });
  }

  // An address on 127.0.0.1 where nothing listens: connections to it are refused.
  static std::string refused_url(std::string_view path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
  }

 private:
  void dispatch(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      ++hits_[request.path];
      const auto it = routes_.find(request.path);
      if (it != routes_.end()) handler = it->second;
    }
    if (handler) {
      handler(request, response);
    } else {
      response.status = 404;
      response.set_content("no such route", "text/plain");
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Handler> routes_;
  std::map<std::string, int> hits_;
};

}  // namespace quorvin::testing
