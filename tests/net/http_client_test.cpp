/*
 * Runs HttpClient against a LoopbackServer on the local machine to fix its behaviour. It covers
 * reading status, headers and body, and treating error statuses as responses that error_for_status
 * turns into Http errors. It also covers following redirects, refusing unusable addresses and
 * enforcing an optional total time limit. get returns the whole response at once. get_streamed
 * passes the head to one handler and then the body chunk by chunk to another, and a non-ok Status
 * from either stops the transfer. Client options are the total timeout and an optional receive
 * buffer size.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http_status.h"
#include "support/loopback_server.h"

namespace quorvin {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Builds a client with an optional overall time limit, where nullopt means none; a build failure
// is recorded as a test failure.
HttpClient make_client(std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  auto client = HttpClient::build({limit});
  EXPECT_TRUE(client.ok());
  return std::move(client).value();
}

// head.url is the URL the body came from, header() gives nullopt for an absent header, and
// content_length matches the served body, 7 bytes for {"a":1}.
TEST(HttpClient, GetReadsStatusHeadersAndBody) {
  LoopbackServer server;
  server.serve("/doc.json", 200, R"({"a":1})", "application/json; charset=utf-8");
  auto response = make_client(3000ms).get(server.url("/doc.json"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, R"({"a":1})");
  EXPECT_EQ(response->head.url, server.url("/doc.json"));
  EXPECT_EQ(response->head.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(response->head.content_length, 7u);
  EXPECT_FALSE(response->head.header("X-Missing").has_value());
}

// get succeeds for any status and keeps the body. error_for_status reports 4xx as a client error
// and 5xx as a server error, with the reason phrase or "<unknown status code>" for 599, and treats
// 204 as ok.
TEST(HttpClient, ErrorStatusesAreResponsesThatErrorForStatusNames) {
  LoopbackServer server;
  server.serve("/gone", 404, "<html>missing</html>", "text/html");
  server.serve("/down", 503, "", "text/plain");
  server.serve("/odd", 599, "", "text/plain");
  server.serve("/fine", 204, "", "");
  auto client = make_client(3000ms);

  auto gone = client.get(server.url("/gone"));
  ASSERT_TRUE(gone.ok());
  EXPECT_EQ(gone->body, "<html>missing</html>");
  auto status = error_for_status(gone->head);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), LauncherError::Kind::Http);
  EXPECT_EQ(status.error().message(),
            "HTTP status client error (404 Not Found) for url (" + server.url("/gone") + ")");

  auto down = client.get(server.url("/down"));
  ASSERT_TRUE(down.ok());
  EXPECT_EQ(error_for_status(down->head).error().message(),
            "HTTP status server error (503 Service Unavailable) for url (" +
                server.url("/down") + ")");

  auto odd = client.get(server.url("/odd"));
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(error_for_status(odd->head).error().message(),
            "HTTP status server error (599 <unknown status code>) for url (" +
                server.url("/odd") + ")");

  auto fine = client.get(server.url("/fine"));
  ASSERT_TRUE(fine.ok());
  EXPECT_TRUE(error_for_status(fine->head).ok());
}

// Each of the five codes is followed to /final, and head.url reports where the chain ended rather
// than the requested URL.
TEST(HttpClient, FollowsRedirectsLikeABrowser) {
  LoopbackServer server;
  server.serve("/final", 200, "done", "text/plain");
  for (int status : {301, 302, 303, 307, 308}) {
    const std::string path = "/r" + std::to_string(status);
    server.redirect(path, status, "final");  // relative to the redirecting URL
    auto response = make_client(3000ms).get(server.url(path));
    ASSERT_TRUE(response.ok()) << status << ": " << response.error().message();
    EXPECT_EQ(response->head.status, 200) << status;
    EXPECT_EQ(response->body, "done") << status;
    EXPECT_EQ(response->head.url, server.url("/final")) << status;
  }
  // 304 and 300 are answers, not redirects.
  server.redirect("/not-modified", 304, "/final");
  server.redirect("/choices", 300, "/final");
  // The Location header is ignored and the redirect status itself is what get returns.
  EXPECT_EQ(make_client(3000ms).get(server.url("/not-modified"))->head.status, 304);
  EXPECT_EQ(make_client(3000ms).get(server.url("/choices"))->head.status, 300);
}

// Each hopN points to hopN+1 and hop10 points to /final, so starting at hop1 takes ten redirects
// and hop0 eleven.
TEST(HttpClient, StopsAfterTenRedirects) {
  LoopbackServer server;
  server.serve("/final", 200, "done", "text/plain");
  for (int i = 0; i < 11; ++i) {
    server.redirect("/hop" + std::to_string(i), 302,
                    i == 10 ? "/final" : "/hop" + std::to_string(i + 1));
  }
  // hop1 .. hop10 then final: ten redirects are followed.
  auto ten = make_client(3000ms).get(server.url("/hop1"));
  ASSERT_TRUE(ten.ok()) << ten.error().message();
  EXPECT_EQ(ten->body, "done");
  // hop0 needs eleven.
  auto eleven = make_client(3000ms).get(server.url("/hop0"));
  ASSERT_FALSE(eleven.ok());
  // The error names hop10, the URL whose redirect would have been the eleventh.
  EXPECT_EQ(eleven.error().message(),
            "error following redirect for url (" + server.url("/hop10") + "): too many redirects");
}

// Unparsable, empty, relative and non-http addresses fail before any request with a "builder
// error: " Http error. A redirect to ftp is refused as a redirect error instead.
TEST(HttpClient, RefusesUnusableAddresses) {
  LoopbackServer server;
  server.redirect("/to-ftp", 302, "ftp://127.0.0.1/file");
  auto client = make_client(3000ms);
  for (const std::string url : {"not a url", "", "ftp://127.0.0.1/file", "/relative/path"}) {
    auto response = client.get(url);
    ASSERT_FALSE(response.ok()) << url;
    EXPECT_EQ(response.error().kind(), LauncherError::Kind::Http);
    EXPECT_TRUE(response.error().message().starts_with("builder error: ")) << url;
  }
  auto redirected = client.get(server.url("/to-ftp"));
  ASSERT_FALSE(redirected.ok());
  EXPECT_TRUE(redirected.error().message().starts_with("error following redirect for url ("));
}

TEST(HttpClient, TakesAddressesAsABrowserDoes) {
  LoopbackServer server;
  server.serve("/my client.json", 200, "spaced", "text/plain");
  server.redirect("/moved", 302, "/my client.json");
  auto client = make_client(3000ms);
  // Spaces in the path are percent-encoded, blanks around the address and line breaks inside it
  // are dropped, a relative Location with a space is followed.
  for (const std::string& url : {server.url("/my client.json"),
                                " \t" + server.url("/my cli\nent.json") + " \r\n",
                                server.url("/moved")}) {
    auto response = client.get(url);
    ASSERT_TRUE(response.ok()) << url << ": " << response.error().message();
    EXPECT_EQ(response->body, "spaced");
    EXPECT_EQ(response->head.url, server.url("/my%20client.json"));
  }
  // Spaces in the query are percent-encoded too, as %20 rather than '+'.
  auto queried = client.get(server.url("/my client.json?v=1 2"));
  ASSERT_TRUE(queried.ok()) << queried.error().message();
  EXPECT_EQ(queried->head.url, server.url("/my%20client.json?v=1%202"));
}

// refused_url gives an address where nothing listens. The message starts with the send error
// wording and the URL, followed by the system's detail.
TEST(HttpClient, ConnectionFailureNamesTheUrl) {
  const std::string url = LoopbackServer::refused_url("/x");
  auto response = make_client(3000ms).get(url);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().kind(), LauncherError::Kind::Http);
  EXPECT_TRUE(response.error().message().starts_with("error sending request for url (" + url +
                                                     "): "))
      << response.error().message();
}

// The 300 ms limit runs from the request to the end of the body. A head arriving 1.5 s late fails
// as a send error. A body that pauses 1.5 s fails as a body read error, after the head handler and
// the first part were already delivered.
TEST(HttpClient, TotalLimitCoversTheHeadAndTheBody) {
  LoopbackServer server;
  server.serve_late("/late-head", 1500ms, 200, "{}");
  server.serve_slow_body("/slow-body", "{\"a\":", 1500ms, "1}");
  auto client = make_client(300ms);

  auto late = client.get(server.url("/late-head"));
  ASSERT_FALSE(late.ok());
  EXPECT_TRUE(late.error().message().starts_with("error sending request for url ("))
      << late.error().message();

  bool head_seen = false;
  std::string received;
  auto slow = client.get_streamed(
      server.url("/slow-body"),
      [&](const HttpResponseHead& head) {
        head_seen = head.status == 200;
        return Status{};
      },
      [&](std::string_view chunk) {
        received.append(chunk);
        return Status{};
      });
  ASSERT_FALSE(slow.ok());
  EXPECT_TRUE(head_seen);
  EXPECT_EQ(received, "{\"a\":");
  EXPECT_TRUE(slow.error().message().starts_with("error reading response body from url ("))
      << slow.error().message();
}

// With no limit set, the 400 ms pause inside the body is simply waited out.
TEST(HttpClient, WithoutLimitWaitsForASlowBody) {
  LoopbackServer server;
  server.serve_slow_body("/slow", "part one,", 400ms, " part two");
  auto response = make_client().get(server.url("/slow"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->body, "part one, part two");
}

TEST(HttpClient, StreamsLargeBodiesInOrder) {
  LoopbackServer server;
  std::string body;
  // Grows the body until it reaches 3 << 20 bytes, so it ends a few bytes past 3 MiB, enough to
  // need several chunks.
  for (int i = 0; body.size() < (3u << 20); ++i) body += std::to_string(i) + ",";
  server.serve("/big", 200, body, "application/octet-stream");
  std::vector<std::size_t> sizes;
  std::string received;
  std::optional<std::uint64_t> announced;
  auto status = make_client().get_streamed(
      server.url("/big"),
      [&](const HttpResponseHead& head) {
        announced = head.content_length;
        return Status{};
      },
      [&](std::string_view chunk) {
        sizes.push_back(chunk.size());
        received.append(chunk);
        return Status{};
      });
  ASSERT_TRUE(status.ok()) << status.error().message();
  // content_length from the head must equal the full body size, and the chunks must rebuild the
  // body in order.
  EXPECT_EQ(announced, body.size());
  EXPECT_GT(sizes.size(), 1u);
  EXPECT_EQ(received, body);
}

// A head handler returning error_for_status stops a 404 before any chunk is delivered, and its
// error is returned unchanged.
TEST(HttpClient, HandlerErrorsStopTheTransferUnchanged) {
  LoopbackServer server;
  server.serve("/doc", 404, "not found body", "text/plain");
  server.serve("/ok", 200, "body", "text/plain");
  auto client = make_client(3000ms);

  int chunks = 0;
  auto by_head = client.get_streamed(
      server.url("/doc"), [](const HttpResponseHead& head) { return error_for_status(head); },
      [&](std::string_view) {
        ++chunks;
        return Status{};
      });
  ASSERT_FALSE(by_head.ok());
  EXPECT_TRUE(by_head.error().message().starts_with("HTTP status client error (404 Not Found)"));
  EXPECT_EQ(chunks, 0);

  // A chunk handler's Io error comes back equal to itself, not rewrapped as an Http error.
  auto by_chunk = client.get_streamed(
      server.url("/ok"), [](const HttpResponseHead&) { return Status{}; },
      [](std::string_view) { return Status(LauncherError::io("disk full")); });
  ASSERT_FALSE(by_chunk.ok());
  EXPECT_EQ(by_chunk.error(), LauncherError::io("disk full"));

  // The client stays usable after an aborted transfer.
  auto again = client.get(server.url("/ok"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->body, "body");
}

// With a receive buffer the client gathers libcurl's 16 KiB pieces into larger chunks, but never
// holds back what has arrived: a body that pauses is handed on in its two parts, bytes that came
// before the transfer broke off are still handed on, and no chunk exceeds the buffer.
TEST(HttpClient, ReceiveBufferGathersChunksWithoutHoldingThemBack) {
  LoopbackServer server;
  server.serve_slow_body("/pause", "part one,", 400ms, " part two");
  server.serve_slow_body("/broken", "{\"a\":", 1500ms, "1}");
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i) big += std::to_string(i) + ",";
  server.serve("/big", 200, big, "application/octet-stream");
  // 64 KiB leaves room to gather several of the 16 KiB pieces, and every chunk of /big must stay
  // within it.
  constexpr std::size_t kBuffer = 64 * 1024;

  auto fetch = [&](const std::string& path, std::optional<std::chrono::milliseconds> limit,
                   std::vector<std::string>& chunks) {
    // Each fetch builds its own client so the limit can differ per case while the buffer stays the
    // same.
    auto client = HttpClient::build({.total_timeout = limit, .receive_buffer = kBuffer});
    EXPECT_TRUE(client.ok());
    return client->get_streamed(
        server.url(path), [](const HttpResponseHead&) { return Status{}; },
        [&](std::string_view chunk) {
          chunks.emplace_back(chunk);
          return Status{};
        });
  };

  std::vector<std::string> chunks;
  ASSERT_TRUE(fetch("/pause", std::nullopt, chunks).ok());
  // Exactly two chunks: the first part was handed on when the pause began, not kept back to fill
  // the buffer.
  EXPECT_EQ(chunks, (std::vector<std::string>{"part one,", " part two"}));

  chunks.clear();
  Status broken = fetch("/broken", 300ms, chunks);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().message().starts_with("error reading response body from url ("));
  EXPECT_EQ(chunks, (std::vector<std::string>{"{\"a\":"}));

  chunks.clear();
  ASSERT_TRUE(fetch("/big", std::nullopt, chunks).ok());
  std::string received;
  for (const std::string& chunk : chunks) {
    EXPECT_LE(chunk.size(), kBuffer);
    received += chunk;
  }
  EXPECT_EQ(received, big);
}

}  // namespace
}  // namespace quorvin
