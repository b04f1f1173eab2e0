#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/value.h"

namespace quorvin {

inline constexpr std::chrono::milliseconds kStatusDocumentLimit{2000};

struct StatusDocumentCheck {
  bool reachable = false;                   // a response head arrived, whatever its status
  std::optional<std::uint64_t> latency_ms;  // until that head; present exactly when reachable
  std::optional<json::Value> document;      // the body, when it arrived and is one JSON value
};

// Fetches the shard's status document with GET from `status_url` as written, through a client
// built for this request alone whose total limit `limit` runs until the whole body is in. A
// blank address makes no request. The latency counts from before the client is built to the
// response head. A body that is late, fails or is not exactly one JSON value (white space
// aside; a byte-order mark counts as other text) gives no document but keeps the response.
StatusDocumentCheck fetch_status_document(std::string_view status_url,
                                          std::chrono::milliseconds limit = kStatusDocumentLimit);

}  // namespace quorvin
