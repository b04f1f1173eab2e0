/*
 * Checks a Windows program's Authenticode signature by running osslsigncode and reading only its
 * exit code and text report. The same trusted-certificate file serves both the signing chain and
 * the timestamp chain.
 */
#include "platform/signature_check.h"

#include <cstdlib>

#include "platform/process.h"

namespace quorvin::platform {

namespace {

constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";

// Why the checker refused the file, from its report.
std::string refusal_reason(std::string_view report) {
  // The report is matched in order, so a missing signature wins over a mismatch, and any unmatched
  // failure falls to the general reason.
  if (report.find("No signature found") != std::string_view::npos) return "no signature found";
  if (report.find("MISMATCH") != std::string_view::npos) {
    return "the file does not match its signature";
  }
  if (report.find("Verify error") != std::string_view::npos ||
      report.find("certificate") != std::string_view::npos) {
    return "the signature does not lead to a trusted certificate";
  }
  return "the signature is not valid";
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
  // A checker that cannot be started or waited for gives an `Other` error carrying the process
  // error's message, not a refusal of the file.
  if (!checked.ok()) {
    return LauncherError::other("the signature checker could not run: " +
                                checked.error().message());
  }
  if (checked->exit_code != 0) return LauncherError::other(refusal_reason(checked->output));
  return {};
}

}  // namespace quorvin::platform
