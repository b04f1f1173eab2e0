#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.h"

namespace quorvin {

// The next piece of an entry's compressed data; an empty piece marks the end of the data.
using InputChunks = std::function<Result<std::span<const std::uint8_t>>()>;

// Receives an entry's decompressed content piece by piece, in order.
using OutputSink = std::function<Status(std::span<const std::uint8_t>)>;

}  // namespace quorvin
