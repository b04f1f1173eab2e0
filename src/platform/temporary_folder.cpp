/*
 * Uses TMPDIR when it is set and not empty, otherwise /tmp, checking neither.
 */
#include "platform/temporary_folder.h"

#include <cstdlib>

namespace quorvin::platform {

std::filesystem::path temporary_folder() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path("/tmp");
}

}  // namespace quorvin::platform
