#pragma once

#include <filesystem>

#include "base/result.h"

namespace quorvin::platform {

// Creates `folder` with its missing parents, or takes it as it is, as a folder only the current
// user may use: the temporary folder is shared between users here, unlike a Windows user's own,
// so a folder of that name made by someone else, or a link in its place, is refused rather than
// written into. A folder of the user's own is limited to the user.
Status create_private_folder(const std::filesystem::path& folder);

}  // namespace quorvin::platform
