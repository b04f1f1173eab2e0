#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/user_key.h"

namespace quorvin::platform {

// The key file that holds the per-user key when no Secret Service runs: a file of the data
// folder, readable and writable by the user only.
inline constexpr const char* kUserKeyFileName = "password-key.bin";

// The key stored in `folder`, nothing when there is no key file, or an error when the file
// cannot be read or does not hold a key.
Result<std::optional<UserKey>> read_user_key_file(const std::filesystem::path& folder);

// The key stored in `folder`; when there is none yet, a new random key written to a new key file
// with mode 0600. The file appears whole or not at all, also when two callers race.
Result<UserKey> obtain_user_key_file(const std::filesystem::path& folder);

}  // namespace quorvin::platform
