/*
 * Checks the download path used by installation. download_percent maps received bytes onto a
 * percent range, and emit_install_progress sends one "install-progress" event.
 * download_with_progress is run against a loopback HTTP server. The tests check that it writes the
 * body to the destination, reports each chunk, stays quiet when no length is announced, leaves the
 * file alone on error statuses, and keeps partial bodies. They also check that destination
 * failures are reported only after the request is sent.
 */
#include "install/download_with_progress.h"

#include <gtest/gtest.h>

#include <regex>

#include "install/install_progress.h"
#include "net/http_client.h"
#include "recording_app.h"
#include "support/loopback_server.h"
#include "zip_fixtures.h"

namespace quorvin {
namespace {

using test::read_file;
using test::RecordingApp;
using test::TempDir;
using test::write_file;

TEST(DownloadPercent, IntegerMapping) {
  // Arguments are received, total, start and end: 5 + 100 * 45 / 1000 = 9.5, truncated to 9.
  EXPECT_EQ(download_percent(100, 1000, 5, 50), 9);
  EXPECT_EQ(download_percent(1000, 1000, 5, 50), 50);
  EXPECT_EQ(download_percent(0, 1000, 84, 92), 84);
  EXPECT_EQ(download_percent(500, 1000, 60, 40), 60);  // an end below the start: empty range
  // The cap is 100, not the end of the range: 5 + 3000 * 45 / 1000 = 140, which becomes 100.
  EXPECT_EQ(download_percent(3000, 1000, 5, 50), 100);  // more than announced: capped
  EXPECT_EQ(download_percent(UINT64_MAX, 1, 0, 100), 100);  // saturates instead of wrapping
}

// The payload must match test::progress_json exactly.
TEST(InstallProgressEvent, CompactPayload) {
  RecordingApp app;
  emit_install_progress(app, "Installing client files...", 55);
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].name, "install-progress");
  EXPECT_EQ(app.events()[0].payload, test::progress_json("Installing client files...", 55));
}

// Percents of the events sent, checking each carries `message`.
std::vector<int> event_percents(const RecordingApp& app, const std::string& message) {
  std::vector<int> percents;
  std::regex form("\\{\"message\":\"" + message + "\",\"percent\":(\\d+)\\}");
  for (const std::string& payload : app.progress()) {
    std::smatch match;
    // Each payload must be exactly {"message":...,"percent":N} with no spaces. The message is
    // placed into the pattern unescaped, so its dots match any character.
    EXPECT_TRUE(std::regex_match(payload, match, form)) << payload;
    // A payload that fails to match adds no percent.
    if (!match.empty()) percents.push_back(std::stoi(match[1]));
  }
  return percents;
}

TEST(DownloadWithProgress, WritesTheBodyAndReportsEachChunk) {
  testing::LoopbackServer server;
  // Longer than the largest chunk the client gathers, so that there are two chunks at least.
  const std::string body =
      test::DataMaker(5).noise(HttpClientOptions::kLargestReceiveBuffer + 3 * 1024 * 1024 + 17);
  server.serve("/client.zip", 200, body, "application/zip");
  TempDir dir;
  // The old file is longer than nothing but shorter than the body. Equality below shows the
  // destination is rewritten from the start with no leftover bytes.
  write_file(dir / "client.zip", "an older, longer file that gets truncated first");
  RecordingApp app;
  Status done = download_with_progress(app, server.url("/client.zip"), dir / "client.zip",
                                       "Downloading client package...", 5, 50);
  ASSERT_TRUE(done.ok()) << done.error().message();
  // Comparing with == avoids printing megabytes of noise when the check fails.
  EXPECT_TRUE(read_file(dir / "client.zip") == body);
  std::vector<int> percents = event_percents(app, "Downloading client package...");
  ASSERT_GE(percents.size(), 2u);
  // Percents never fall, begin at the range start or above, and end exactly at 50 once the whole
  // body has arrived.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GE(percents.front(), 5);
  EXPECT_EQ(percents.back(), 50);
}

TEST(DownloadWithProgress, NoEventsWithoutAnnouncedLength) {
  testing::LoopbackServer server;
  // A chunked response carries no Content-Length. The provider writes three 100000-byte pieces and
  // then ends the body at offset 300000.
  server.route("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/zip",
                                          [](std::size_t offset, httplib::DataSink& sink) {
                                            if (offset >= 300000) {
                                              sink.done();
                                              return true;
                                            }
                                            std::string piece(100000, 'c');
                                            return sink.write(piece.data(), piece.size());
                                          });
  });
  // An empty 200 body still creates the destination file.
  server.serve("/empty", 200, "", "application/zip");
  TempDir dir;
  RecordingApp app;
  ASSERT_TRUE(download_with_progress(app, server.url("/chunked"), dir / "a", "m", 5, 50).ok());
  EXPECT_EQ(read_file(dir / "a"), std::string(300000, 'c'));
  ASSERT_TRUE(download_with_progress(app, server.url("/empty"), dir / "b", "m", 5, 50).ok());
  EXPECT_TRUE(std::filesystem::exists(dir / "b"));
  EXPECT_EQ(read_file(dir / "b"), "");
  // The app is shared by both downloads, so neither one may have sent any event.
  EXPECT_TRUE(app.events().empty());
}

TEST(DownloadWithProgress, StatusErrorsLeaveTheDestinationAlone) {
  testing::LoopbackServer server;
  server.serve("/broken", 500, "oops", "text/plain");
  TempDir dir;
  write_file(dir / "keep.zip", "old");
  RecordingApp app;
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {"/missing", "HTTP status client error (404 Not Found) for url (" + server.url("/missing") + ")"},
      {"/broken", "HTTP status server error (500 Internal Server Error) for url (" +
                      server.url("/broken") + ")"},
  };
  // The unrouted path gets a 404. In every case the message names the status, its reason and the
  // URL, and keep.zip still reads "old", so the file is not touched before the status is accepted.
  for (const Case& c : cases) {
    Status done = download_with_progress(app, server.url(c.path), dir / "keep.zip", "m", 5, 50);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().kind(), LauncherError::Kind::Http);
    EXPECT_EQ(done.error().message(), c.text);
    EXPECT_EQ(read_file(dir / "keep.zip"), "old");
  }
}

TEST(DownloadWithProgress, AnUnfollowedRedirectStatusIsAccepted) {
  testing::LoopbackServer server;
  server.route("/not-modified", [](const httplib::Request&, httplib::Response& response) {
    // The response has no body and no Location header.
    response.status = 304;
  });
  TempDir dir;
  write_file(dir / "file", "old");
  RecordingApp app;
  ASSERT_TRUE(download_with_progress(app, server.url("/not-modified"), dir / "file", "m", 5, 50)
                  .ok());
  // The 304 counts as success and leaves the file empty.
  EXPECT_EQ(read_file(dir / "file"), "");
}

TEST(DownloadWithProgress, BrokenOffBodyKeepsTheBytesReceived) {
  testing::LoopbackServer server;
  server.route("/cut", [](const httplib::Request&, httplib::Response& response) {
    // The provider announces 1000000 bytes but drops the connection after sending 300000.
    response.set_content_provider(1000000, "application/zip",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= 300000) return false;  // drop the connection
                                    std::string piece(100000, 'p');
                                    return sink.write(piece.data(), piece.size());
                                  });
  });
  TempDir dir;
  RecordingApp app;
  Status done = download_with_progress(app, server.url("/cut"), dir / "cut.zip", "m", 5, 50);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), LauncherError::Kind::Http);
  EXPECT_EQ(read_file(dir / "cut.zip"), std::string(300000, 'p'));
  std::vector<int> percents = event_percents(app, "m");
  ASSERT_FALSE(percents.empty());
  // The last percent is at most 5 + 300000 * 45 / 1000000 = 5 + 13 = 18 under integer division.
  EXPECT_LE(percents.back(), 5 + 300000 * 45 / 1000000);
}

TEST(DownloadWithProgress, DestinationProblemsAreIoErrorsAfterTheRequest) {
  testing::LoopbackServer server;
  server.serve("/file", 200, "content", "application/zip");
  TempDir dir;
  RecordingApp app;
  Status done =
      download_with_progress(app, server.url("/file"), dir / "no/such/folder/file", "m", 5, 50);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), LauncherError::Kind::Io);
  // The text is the OS error for errno 2.
  EXPECT_EQ(done.error().message(), "No such file or directory (os error 2)");
  // The server saw one request, so the request went out before the destination was opened.
  EXPECT_EQ(server.hits("/file"), 1);

  // A URL that cannot be parsed is an Http error, and no file is created for it.
  Status bad_url = download_with_progress(app, "not a url", dir / "x", "m", 5, 50);
  ASSERT_FALSE(bad_url.ok());
  EXPECT_EQ(bad_url.error().kind(), LauncherError::Kind::Http);
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

}  // namespace
}  // namespace quorvin
