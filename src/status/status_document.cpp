/*
 * Performs one streamed GET of the shard's status document. It records whether a response head
 * came and how soon, and keeps the body when it parses as one JSON value. Every early return hands
 * back the check as far as it was filled, so a failure at any step still yields a usable
 * StatusDocumentCheck.
 */
#include "status/status_document.h"

#include <string>

#include "base/text.h"
#include "json/reader.h"
#include "net/http_client.h"

namespace quorvin {

StatusDocumentCheck fetch_status_document(std::string_view status_url,
                                          std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  StatusDocumentCheck check;
  if (trim(status_url).empty()) return check;
  // Taken before the client is built, so client setup counts toward the latency.
  const auto started = Clock::now();
  auto client = HttpClient::build({.total_timeout = limit});
  if (!client) return check;
  std::string body;
  const Status received = client->get_streamed(
      status_url,
      [&](const HttpResponseHead&) {
        // Set when the head arrives, before any body. A body that later fails or runs late still
        // leaves reachable true and the latency set.
        check.reachable = true;
        check.latency_ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        return Status{};
      },
      [&](std::string_view chunk) {
        body.append(chunk);
        return Status{};
      });
  // On a failed transfer the partial body is never parsed, so no document is set.
  if (!received) return check;
  if (auto document = json::parse_value(body)) check.document = std::move(document).value();
  return check;
}

}  // namespace quorvin
