#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace quorvin {

struct HttpClientOptions {
  // Limit of one whole request: connecting, sending, every redirect, the response head and the
  // whole body. Empty: no limit at all, not even for connecting.
  std::optional<std::chrono::milliseconds> total_timeout;
};

// The head of the final response (after redirects).
struct HttpResponseHead {
  int status = 0;
  std::string url;  // the URL that gave this response
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::optional<std::uint64_t> content_length;

  // The value of the first header of that name, compared ignoring ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
  HttpResponseHead head;
  std::string body;
};

// Called once, when the final response head has arrived; an error stops the transfer.
using HttpHeadHandler = std::function<Status(const HttpResponseHead&)>;
// Called for each body chunk, in order, as the chunks arrive; an error stops the transfer.
using HttpChunkHandler = std::function<Status(std::string_view chunk)>;

// An HTTP/HTTPS client over libcurl: GET requests without headers of its own, redirects
// (301, 302, 303, 307, 308) followed up to 10 times, the proxy of the usual environment
// variables, TLS checked against the system's certificates. One client serves one step of the
// launcher; connections are reused only between the requests of that client. A client is used
// by one thread at a time. No call throws; every failure is an Http error whose text names the
// URL and the transport's reason.
class HttpClient {
 public:
  static Result<HttpClient> build(HttpClientOptions options = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // GET with the whole body read into memory. Any status is a response; see error_for_status.
  Result<HttpResponse> get(std::string_view url);

  // GET with the body streamed. `on_head` runs when the final head arrives, `on_chunk` for each
  // chunk after it. An error of either handler ends the transfer and is returned unchanged.
  Status get_streamed(std::string_view url, const HttpHeadHandler& on_head,
                      const HttpChunkHandler& on_chunk);

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvin
