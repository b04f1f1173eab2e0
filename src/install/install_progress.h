#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/app_handle.h"
#include "json/record.h"

namespace quorvin {

inline constexpr const char* kInstallProgressEvent = "install-progress";

// The payload of an install-progress event: the line the page shows and how far the whole
// job has come, 0 to 100.
struct InstallProgress {
  std::string message;
  std::uint8_t percent = 0;

  bool operator==(const InstallProgress&) const = default;
};

const json::RecordSpec<InstallProgress>& record_spec(std::type_identity<InstallProgress>);

// Sends one install-progress event to every listener; a failure to send is dropped.
void emit_install_progress(AppHandle& app, std::string_view message, std::uint8_t percent);

// The percent of a download that has received `received` of `expected` bytes (expected above
// 0), mapped onto the range `start` to `end` (an `end` below `start` gives an empty range),
// in integer arithmetic, never above 100.
std::uint8_t download_percent(std::uint64_t received, std::uint64_t expected, std::uint8_t start,
                              std::uint8_t end);

}  // namespace quorvin
