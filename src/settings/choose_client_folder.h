#pragma once

#include <optional>
#include <string>

#include "base/app_handle.h"
#include "base/result.h"

namespace quorvin {

inline constexpr const char* kClientFolderPickerTitle = "Select Quorvin client folder";

// Asks the user for a client folder with the system's folder picker: the chosen folder, nothing
// when none was chosen, or "Folder picker failed: {}" when the dialog task failed. Touches no
// settings; the page saves the choice itself.
Result<std::optional<std::string>> choose_client_folder(AppHandle& app);

}  // namespace quorvin
