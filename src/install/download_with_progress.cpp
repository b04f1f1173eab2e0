#include "install/download_with_progress.h"

#include <optional>

#include "install/install_progress.h"
#include "net/http_client.h"
#include "net/http_status.h"
#include "platform/streamed_file.h"

namespace quorvin {

namespace {

// 1 MiB: on loopback a larger buffer, up to libcurl's largest (10 MiB), was slower, its chunks
// no longer fitting the processor's caches.
constexpr std::size_t kDownloadReceiveBuffer = 1024 * 1024;

}  // namespace

Status download_with_progress(AppHandle& app, const std::string& url,
                              const std::filesystem::path& destination, std::string_view message,
                              std::uint8_t start, std::uint8_t end) {
  // A large receive buffer: each read from the connection takes what has arrived, so a fast
  // download makes few reads, writes and events instead of one per 16 KiB.
  HttpClientOptions options;
  options.receive_buffer = kDownloadReceiveBuffer;
  Result<HttpClient> client = HttpClient::build(options);
  if (!client.ok()) return std::move(client).error();

  std::optional<platform::OutputFile> file;
  std::uint64_t expected = 0;
  std::uint64_t received = 0;
  auto on_head = [&](const HttpResponseHead& head) -> Status {
    if (Status accepted = error_for_status(head); !accepted.ok()) return accepted;
    expected = head.content_length.value_or(0);
    Result<platform::OutputFile> opened = platform::OutputFile::create(destination);
    if (!opened.ok()) return std::move(opened).error();
    file.emplace(std::move(*opened));
    return {};
  };
  auto on_chunk = [&](std::string_view chunk) -> Status {
    Status written = file->write_all(
        {reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
    if (!written.ok()) return written;
    received += chunk.size();
    if (expected > 0) {
      emit_install_progress(app, message, download_percent(received, expected, start, end));
    }
    return {};
  };
  if (Status done = client->get_streamed(url, on_head, on_chunk); !done.ok()) return done;
  return file->close();
}

}  // namespace quorvin
