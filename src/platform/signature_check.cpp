#include "platform/signature_check.h"

#include <cstdlib>

#include "platform/process.h"

namespace quorvin::platform {

namespace {

constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";

// The last non-empty line of the checker's report.
std::string last_line(std::string_view text) {
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  std::size_t newline = text.find_last_of('\n');
  return std::string(newline == std::string_view::npos ? text : text.substr(newline + 1));
}

}  // namespace

std::filesystem::path trusted_certificates_file() {
  const char* chosen = std::getenv("SSL_CERT_FILE");
  if (chosen && *chosen) return chosen;
  return kSystemCertificates;
}

Status verify_authenticode_signature(const std::filesystem::path& file) {
  const std::string trusted = trusted_certificates_file().string();
  Result<ProgramOutput> checked = run_program_and_collect(
      "osslsigncode",
      {"verify", "-CAfile", trusted, "-TSA-CAfile", trusted, "-in", file.string()});
  if (!checked.ok()) {
    return LauncherError::other("the signature checker could not run: " +
                                checked.error().message());
  }
  if (checked->exit_code != 0) {
    std::string reason = last_line(checked->output);
    return LauncherError::other(reason.empty() ? "the signature is not valid" : reason);
  }
  return {};
}

}  // namespace quorvin::platform
