/*
 * Checks fetch_status_document and probe_server_status against a LoopbackServer and a TcpListener
 * on 127.0.0.1. A StatusDocumentCheck counts a response as reachable with a latency once any
 * response head arrives, whatever its status code. It holds a document only when the whole body
 * parses as one JSON value. probe_server_status joins a connect to the target's TCP port with that
 * fetch into a ServerStatus, and the route hit counts show whether a fetch was made at all.
 */
#include "status/server_probe.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "support/tcp_listener.h"

namespace quorvin {
namespace {

using std::chrono::milliseconds;
using testing::LoopbackServer;

TEST(StatusDocument, AnyResponseHeadCountsAndOnlyJsonBodiesAreDocuments) {
  LoopbackServer server;
  // Whitespace around the JSON is tolerated, so this route is expected to yield a document.
  server.serve("/status", 200, " \r\n{\"online\":true}\t\n");
  server.serve("/missing", 404, "<html><body>Not here</body></html>", "text/html");
  server.serve("/busy", 503, R"({"online":true})");
  // An array parses too, and no Content-Type header is sent, so neither an object nor a JSON
  // content type is required.
  server.serve("/array", 200, "[1,2]", "");
  // Three bytes ahead of the object stop it from parsing, so this body is expected to give no
  // document.
  server.serve("/bom", 200, "\xEF\xBB\xBF{\"online\":true}");
  server.serve("/trailing", 200, R"({"online":true} x)");
  server.serve("/empty", 200, "");
  // The 302 itself has no body, so a document for "/moved" shows that the fetch follows the
  // redirect to "/status".
  server.redirect("/moved", 302, "/status");
  struct Case {
    const char* path;
    bool document;
  };
  // A 404 HTML page and a 503 still count as reachable with a latency; only the body decides the
  // document.
  const Case cases[] = {{"/status", true},    {"/missing", false}, {"/busy", true},
                        {"/array", true},     {"/bom", false},     {"/trailing", false},
                        {"/empty", false},    {"/moved", true}};
  for (const Case& c : cases) {
    const StatusDocumentCheck check = fetch_status_document(server.url(c.path));
    EXPECT_TRUE(check.reachable) << c.path;
    EXPECT_TRUE(check.latency_ms.has_value()) << c.path;
    EXPECT_EQ(check.document.has_value(), c.document) << c.path;
  }
  const StatusDocumentCheck busy = fetch_status_document(server.url("/busy"));
  ASSERT_TRUE(busy.document.has_value());
  EXPECT_TRUE(busy.document->find("online")->as_bool());
}

TEST(StatusDocument, NoRequestOrNoResponse) {
  for (const std::string& url :
       {std::string(), std::string(" \t "), LoopbackServer::refused_url("/status"),
        std::string("not a url"), std::string("http://"), std::string("ftp://127.0.0.1/status")}) {
    const StatusDocumentCheck check = fetch_status_document(url);
    EXPECT_FALSE(check.reachable) << url;
    EXPECT_FALSE(check.latency_ms.has_value()) << url;
    EXPECT_FALSE(check.document.has_value()) << url;
  }
}

TEST(StatusDocument, TheLimitCoversTheHeadAndTheBody) {
  LoopbackServer server;
  server.serve_late("/late", milliseconds(1500), 200, R"({"online":true})");
  server.serve_slow_body("/slow", R"({"online":)", milliseconds(1500), "true}");

  // The head arrives after 1500 ms, past the 700 ms limit, so the fetch counts as no response at
  // all.
  const StatusDocumentCheck late = fetch_status_document(server.url("/late"), milliseconds(700));
  EXPECT_FALSE(late.reachable);
  EXPECT_FALSE(late.latency_ms.has_value());

  // The head came in time: the response counts, the body that did not is no document.
  const StatusDocumentCheck slow = fetch_status_document(server.url("/slow"), milliseconds(700));
  EXPECT_TRUE(slow.reachable);
  EXPECT_TRUE(slow.latency_ms.has_value());
  EXPECT_FALSE(slow.document.has_value());
}

TEST(ProbeServerStatus, BothChecksOverLoopback) {
  LoopbackServer server;
  server.serve("/status", 200,
               R"({"serverStatus":"gss_open","serverName":"Quorvin Live","gameType":"RvR",)"
               R"("uptime":"2h 14m","activePlayers":[{"name":"Aelric","level":50}]})");
  testing::TcpListener game;
  ServerConfig target;
  target.name = "Custom";
  // The spaces around the host are expected not to stop the port check from connecting.
  target.host = " 127.0.0.1 ";
  target.tcp_port = game.port();
  ClientManifest manifest;
  manifest.status_url = server.url("/status");

  const ServerStatus status = probe_server_status(target, manifest);
  EXPECT_TRUE(status.online);
  // The document has no "players" key; the count of 1 comes from the single activePlayers entry.
  EXPECT_EQ(status.players, 1u);
  EXPECT_EQ(status.server_name, "Quorvin Live");
  EXPECT_EQ(status.game_type, "RvR");
  EXPECT_EQ(status.uptime, "2h 14m");
  ASSERT_EQ(status.active_players.size(), 1u);
  EXPECT_EQ(status.active_players[0].name, "Aelric");
  EXPECT_TRUE(status.tcp_reachable);
  EXPECT_TRUE(status.tcp_latency_ms.has_value());
  EXPECT_TRUE(status.http_reachable);
  EXPECT_TRUE(status.http_latency_ms.has_value());
  EXPECT_FALSE(status.checked_at.empty());
  // Exactly one request was made: the probe fetched the status address once.
  EXPECT_EQ(server.hits("/status"), 1);

  // No status address, the port answering: up by the port alone, under the target's name.
  manifest.status_url = "   ";
  const ServerStatus by_port = probe_server_status(target, manifest);
  EXPECT_TRUE(by_port.online);
  EXPECT_EQ(by_port.server_name, "Custom");
  EXPECT_EQ(by_port.players, 0u);
  EXPECT_FALSE(by_port.http_reachable);
  // Still one hit, so a blank status address sends no request.
  EXPECT_EQ(server.hits("/status"), 1);

  // A 404 page and a closed port: offline, yet the status service answered.
  target.tcp_port = testing::refused_tcp_port();
  manifest.status_url = server.url("/nothing-here");
  const ServerStatus down = probe_server_status(target, manifest);
  EXPECT_FALSE(down.online);
  EXPECT_FALSE(down.tcp_reachable);
  EXPECT_EQ(down.tcp_latency_ms, std::nullopt);
  EXPECT_TRUE(down.http_reachable);
  // The 404 body is not JSON, so there is no document and the target's own name is kept.
  EXPECT_EQ(down.server_name, "Custom");
}

}  // namespace
}  // namespace quorvin
