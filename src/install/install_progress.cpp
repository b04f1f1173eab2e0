/*
 * Builds install-progress events as JSON records and sends them, and maps a download's byte count
 * onto a slice of the overall percent.
 */
#include "install/install_progress.h"

#include <limits>

namespace quorvin {

const json::RecordSpec<InstallProgress>& record_spec(std::type_identity<InstallProgress>) {
  static constexpr json::Field<InstallProgress> kFields[] = {
      json::field<&InstallProgress::message>("message"),
      json::field<&InstallProgress::percent>("percent"),
  };
  static constexpr json::RecordSpec<InstallProgress> kSpec{"InstallProgress", kFields};
  return kSpec;
}

void emit_install_progress(AppHandle& app, std::string_view message, std::uint8_t percent) {
  app.emit(kInstallProgressEvent, json::to_json(InstallProgress{std::string(message), percent}));
}

std::uint8_t download_percent(std::uint64_t received, std::uint64_t expected, std::uint8_t start,
                              std::uint8_t end) {
  const std::uint64_t span = end >= start ? end - start : 0;
  std::uint64_t scaled;
  // Saturates instead of overflowing when received times span would exceed 64 bits.
  if (span != 0 && received > std::numeric_limits<std::uint64_t>::max() / span) {
    scaled = std::numeric_limits<std::uint64_t>::max();
  } else {
    scaled = received * span;
  }
  // Example: 50 of 200 bytes over 5 to 50 gives a span of 45, and 50*45/200 = 11, so the percent
  // is 16. Receiving more than was announced is capped at 100.
  const std::uint64_t percent = start + scaled / expected;
  return static_cast<std::uint8_t>(percent > 100 ? 100 : percent);
}

}  // namespace quorvin
