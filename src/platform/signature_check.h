#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace quorvin::platform {

// The certificates a signature must chain to: the file named by SSL_CERT_FILE when set and
// not empty, else the system's bundle, as OpenSSL programs choose them.
std::filesystem::path trusted_certificates_file();

// Whether `file` carries a valid Authenticode signature that chains to the trusted
// certificates and matches the file's content. Checked with `osslsigncode verify`, this
// platform's stand-in for the system's trust verification. Success only when the check
// passes; otherwise the failure's `Other` error holds the reason in a few words (no signature,
// content changed, no trusted certificate, or why the checker could not run). Nothing of the
// file is run.
Status verify_authenticode_signature(const std::filesystem::path& file);

}  // namespace quorvin::platform
