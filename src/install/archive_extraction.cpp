#include "install/archive_extraction.h"

namespace quorvin {

// Placeholder: archive extraction is not built yet.
Status extract_client_archive(const std::string&, const std::filesystem::path&) {
  return LauncherError::other("Client archive extraction is not built yet.");
}

}  // namespace quorvin
