/*
 * Performs GET requests through one reused libcurl easy handle and follows redirects itself rather
 * than through libcurl. build sets the fixed options once. get_streamed runs one transfer per hop,
 * with a stack Exchange receiving libcurl's header and body callbacks. For each head, the Exchange
 * decides whether it is interim, a redirect or final, and passes only the final head and its body
 * to the caller's handlers. An optional receive buffer gathers body pieces in Impl::pending, which
 * the progress callback flushes. get wraps get_streamed to collect the whole body.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace quorvin {

namespace {

// Upper bound on the redirects followed for one request.
constexpr int kMaxRedirects = 10;
// The clamp in build relies on this being equal to libcurl's largest read buffer.
static_assert(HttpClientOptions::kLargestReceiveBuffer == CURL_MAX_READ_SIZE);
// libcurl has no "no limit" for connecting; a year stands in for it.
constexpr long kUnlimitedConnectMs = 365L * 24 * 3600 * 1000;

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim_http_space(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Only these codes, and only with a Location header, turn a head into a redirect; any other 3xx
// response is final.
bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// curl_global_init runs at most once per process, even when clients are built from several
// threads.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The address as a browser's URL parser takes it in: C0 controls and spaces at either end
// dropped, tabs and line breaks anywhere removed, inner spaces written as %20.
std::string browser_url_text(std::string_view url) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  std::string text;
  for (char c : url) {
    if (c == ' ') text += "%20";
    else if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  return text;
}

// A URL checked and normalised by libcurl's parser, http or https only; `base` resolves a
// relative reference (a redirect's Location). Spaces and non-ASCII bytes are percent-encoded,
// as a browser does, instead of refusing the address.
Result<std::string> normalise_url(std::string_view url, const std::string* base) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return LauncherError::http("builder error: out of memory");
  std::string reason;
  if (base != nullptr) curl_url_set(handle, CURLUPART_URL, base->c_str(), 0);
  const std::string text = browser_url_text(url);
  CURLUcode rc = curl_url_set(handle, CURLUPART_URL, text.c_str(), CURLU_URLENCODE);
  std::string result;
  if (rc != CURLUE_OK) {
    reason = curl_url_strerror(rc);
  } else {
    char* scheme = nullptr;
    char* full = nullptr;
    // The scheme is checked here as well as by CURLOPT_PROTOCOLS_STR, so a redirect to another
    // scheme fails before any request is made to it.
    curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
    if (scheme == nullptr || (std::string_view(scheme) != "http" &&
                              std::string_view(scheme) != "https")) {
      reason = "URL scheme is not allowed";
    } else if (curl_url_get(handle, CURLUPART_URL, &full, 0) != CURLUE_OK || full == nullptr) {
      reason = "URL cannot be written";
    } else {
      result = full;
    }
    curl_free(scheme);
    curl_free(full);
  }
  curl_url_cleanup(handle);
  if (!reason.empty()) return LauncherError::http(reason);
  return result;
}

// What one request of a chain of redirects has seen so far.
struct Exchange {
  const std::string* url = nullptr;
  const HttpHeadHandler* on_head = nullptr;
  const HttpChunkHandler* on_chunk = nullptr;

  HttpResponseHead head;
  std::optional<std::string> location;
  // Set by end_head for a followed redirect; the body of that response is then read and dropped.
  bool redirect = false;
  // True once a head that is neither interim nor a redirect has gone to on_head; body bytes before
  // that are dropped.
  bool final_head_seen = false;
  std::optional<LauncherError> handler_error;

  // With a receive buffer set, the body pieces libcurl hands over (16 KiB at most each) are
  // gathered here and handed on as one chunk per pass of libcurl's transfer loop, which reads
  // what has arrived, or whenever the buffer is full. Empty `pending_limit`: each piece is a
  // chunk.
  std::vector<char>* pending = nullptr;
  std::size_t pending_limit = 0;

  // Hands the gathered bytes on as one chunk; false when the handler fails.
  bool deliver_pending() {
    if (pending == nullptr || pending->empty()) return true;
    auto status = (*on_chunk)(std::string_view(pending->data(), pending->size()));
    pending->clear();
    if (!status) {
      handler_error = std::move(status).error();
      return false;
    }
    return true;
  }

  void start_head(std::string_view status_line) {
    // Each status line starts a fresh head, so headers of an interim 100 head or a redirect head
    // never leak into the final one.
    head = HttpResponseHead{};
    location.reset();
    redirect = false;
    // "HTTP/1.1 200 OK": the code follows the first space.
    const auto space = status_line.find(' ');
    if (space != std::string_view::npos) {
      const auto code = status_line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), head.status);
    }
  }

  // Returns false to stop the transfer.
  bool end_head() {
    if (head.status >= 100 && head.status < 200) return true;  // an interim head
    if (is_followed_redirect(head.status) && location) {
      redirect = true;
      return true;
    }
    final_head_seen = true;
    head.url = *url;
    // "1234" gives 1234, while a value with anything but digits, such as "12, 12", leaves
    // content_length empty.
    if (const auto length = head.header("Content-Length")) {
      std::uint64_t value = 0;
      const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), value);
      if (ec == std::errc() && end == length->data() + length->size()) head.content_length = value;
    }
    if (auto status = (*on_head)(head); !status) {
      handler_error = std::move(status).error();
      return false;
    }
    return true;
  }

  void add_header(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string name(trim_http_space(line.substr(0, colon)));
    std::string value(trim_http_space(line.substr(colon + 1)));
    // Only the first Location of a head is kept for the redirect, though every header is still
    // recorded.
    if (ascii_iequal(name, "Location") && !location) location = value;
    head.headers.emplace_back(std::move(name), std::move(value));
  }
};

// libcurl calls this once per header line, including the status line and the blank line ending
// each head; returning anything but the given length makes libcurl abort the transfer.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    exchange.start_head(trim_http_space(line));
  } else if (trim_http_space(line).empty()) {
    if (!exchange.end_head()) return 0;
  } else {
    exchange.add_header(line);
  }
  return length;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  // Bodies of redirect responses, and anything before the final head, are accepted and dropped.
  if (exchange.redirect || !exchange.final_head_seen) return length;
  if (exchange.pending != nullptr) {
    // A piece that would overflow the buffer first flushes what is gathered: with a 1000-byte
    // limit, 800 bytes gathered and 300 arriving, the 800 go out and the buffer then holds the
    // 300.
    if (exchange.pending->size() + length > exchange.pending_limit && !exchange.deliver_pending()) {
      return 0;
    }
    exchange.pending->insert(exchange.pending->end(), data, data + length);
    return length;
  }
  if (auto status = (*exchange.on_chunk)(std::string_view(data, length)); !status) {
    exchange.handler_error = std::move(status).error();
    return 0;
  }
  return length;
}

// Called once per pass of libcurl's transfer loop, after what had arrived was read.
int on_transfer_pass(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort the transfer after a handler failure.
  return static_cast<Exchange*>(user)->deliver_pending() ? 0 : 1;
}

}  // namespace

std::optional<std::string_view> HttpResponseHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequal(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

struct HttpClient::Impl {
  CURL* easy = nullptr;
  HttpClientOptions options;
  // Registered as CURLOPT_ERRORBUFFER; Impl lives on the heap, so this address stays fixed when
  // HttpClient is moved.
  char error_text[CURL_ERROR_SIZE] = {};
  std::vector<char> pending;  // see Exchange::pending

  ~Impl() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::build(HttpClientOptions options) {
  init_curl_once();
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->easy = curl_easy_init();
  if (impl->easy == nullptr) return LauncherError::http("builder error: cannot create a client");
  CURL* easy = impl->easy;
  // Redirects are left to get_streamed, so each hop's URL passes normalise_url and redirect heads
  // never reach on_head. NOSIGNAL keeps libcurl from using signals, and suppressing CONNECT
  // headers keeps a proxy's tunnel reply out of on_header_line.
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl->error_text) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header_line) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body_data) == CURLE_OK;
  if (ok && options.receive_buffer) {
    // A requested buffer above libcurl's maximum is cut to it, and the stored option is updated so
    // pending_limit matches what libcurl uses.
    const auto size = std::min(*options.receive_buffer, HttpClientOptions::kLargestReceiveBuffer);
    impl->options.receive_buffer = size;
    impl->pending.reserve(size);
    // libcurl calls the transfer-info callback only with NOPROGRESS switched off, and that
    // callback is what flushes the gathered body once per pass.
    ok = curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(size)) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_transfer_pass) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  }
  if (!ok) return LauncherError::http("builder error: the HTTP library refused a setting");
  return HttpClient(std::move(impl));
}

Status HttpClient::get_streamed(std::string_view url, const HttpHeadHandler& on_head,
                                const HttpChunkHandler& on_chunk) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  // The caller's URL is checked before anything is sent, and a bad one gives a "builder error".
  auto normalised = normalise_url(url, nullptr);
  if (!normalised) return LauncherError::http("builder error: " + normalised.error().message());
  std::string current = std::move(normalised).value();

  CURL* easy = impl_->easy;
  for (int redirects = 0;; ++redirects) {
    long timeout_ms = 0;
    long connect_ms = kUnlimitedConnectMs;
    // The remaining budget is recomputed for each hop: with 30000 ms in total and 12000 ms spent
    // on a first redirect, the next hop gets 18000 ms for everything, connecting included. Without
    // a total, 0 leaves libcurl's overall limit off.
    if (impl_->options.total_timeout) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      timeout_ms = static_cast<long>((*impl_->options.total_timeout - spent).count());
      if (timeout_ms <= 0) {
        return LauncherError::http("error sending request for url (" + current +
                                   "): operation timed out");
      }
      connect_ms = timeout_ms;
    }
    // A fresh Exchange is made per hop, so every callback data pointer is set again below because
    // the previous hop's Exchange is gone.
    Exchange exchange;
    exchange.url = &current;
    exchange.on_head = &on_head;
    exchange.on_chunk = &on_chunk;
    if (impl_->options.receive_buffer) {
      // Impl::pending is reused across hops and requests, so it is emptied before each one.
      impl_->pending.clear();
      exchange.pending = &impl_->pending;
      exchange.pending_limit = *impl_->options.receive_buffer;
      curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
    }
    // Cleared so that an error text from an earlier transfer is not reported for this one.
    impl_->error_text[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, current.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    const CURLcode rc = curl_easy_perform(easy);
    // What arrived before the end, or before the transfer broke off, still goes out.
    if (!exchange.handler_error && exchange.final_head_seen) exchange.deliver_pending();

    // A handler's own error takes precedence over the write or abort error that libcurl reports
    // because of it.
    if (exchange.handler_error) return std::move(*exchange.handler_error);
    if (rc != CURLE_OK) {
      const std::string reason =
          impl_->error_text[0] != '\0' ? impl_->error_text : curl_easy_strerror(rc);
      // Once the final head has passed, a failure is reported as a body read error rather than a
      // send error.
      if (exchange.final_head_seen) {
        return LauncherError::http("error reading response body from url (" + current +
                                   "): " + reason);
      }
      return LauncherError::http("error sending request for url (" + current + "): " + reason);
    }
    if (exchange.final_head_seen) return {};
    if (!exchange.redirect) {
      return LauncherError::http("error sending request for url (" + current +
                                 "): no response head received");
    }
    // redirects counts the hops already followed: at 10 the next Location is refused, so at most
    // 10 redirects are followed.
    if (redirects + 1 > kMaxRedirects) {
      return LauncherError::http("error following redirect for url (" + current +
                                 "): too many redirects");
    }
    // A relative Location resolves against the URL that returned it.
    auto next = normalise_url(*exchange.location, &current);
    if (!next) {
      return LauncherError::http("error following redirect for url (" + current +
                                 "): " + next.error().message());
    }
    current = std::move(next).value();
  }
}

Result<HttpResponse> HttpClient::get(std::string_view url) {
  HttpResponse response;
  // Both handlers always succeed, so any error comes from the transfer itself.
  auto status = get_streamed(
      url,
      [&](const HttpResponseHead& head) {
        response.head = head;
        // Reserves space only when the stated length is below 64 MiB (67108864 bytes), so a large
        // or false Content-Length cannot force one big allocation up front.
        if (head.content_length && *head.content_length < (64u << 20)) {
          response.body.reserve(static_cast<std::size_t>(*head.content_length));
        }
        return Status{};
      },
      [&](std::string_view chunk) {
        response.body.append(chunk);
        return Status{};
      });
  if (!status) return std::move(status).error();
  return response;
}

}  // namespace quorvin
