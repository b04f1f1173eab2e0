#pragma once

#include <filesystem>

namespace quorvin::platform {

// The system's folder for temporary files: TMPDIR when set and not empty, else /tmp. It is
// neither checked nor created.
std::filesystem::path temporary_folder();

}  // namespace quorvin::platform
