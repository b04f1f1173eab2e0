#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_handle.h"
#include "base/result.h"

namespace quorvin {

// Downloads `url` into `destination` (its folder must exist) with a client of no time limit.
// The destination is opened (created or truncated) only once a response head with a status
// below 400 has arrived; each body chunk is written whole as it comes, and when the response
// announced its length one install-progress event with `message` follows each chunk, its
// percent mapped from the bytes received onto `start` to `end`. Success only after the file is
// complete and closed. Failures: `Http` for the request, a 4xx/5xx status or a broken-off body;
// `Io` for opening or writing the file. Nothing is deleted on a failure.
Status download_with_progress(AppHandle& app, const std::string& url,
                              const std::filesystem::path& destination, std::string_view message,
                              std::uint8_t start, std::uint8_t end);

}  // namespace quorvin
