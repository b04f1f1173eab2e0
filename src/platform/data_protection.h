#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin::platform {

// The current user's data protection: bytes sealed so that only this user on this machine can
// open them again. The seal is libsodium's secretbox under a random per-user key; the sealed
// bytes are the nonce followed by the ciphertext. The nonce is a keyed hash of the value, so
// sealing the same value twice gives the same bytes (no nonce is ever shared by two values).
//
// The key is kept in the Secret Service (the user's keyring) where one runs; else in the key
// file of `key_folder`, created with mode 0600 on first use. Opening tries every key that can be
// had, so a value sealed under either store opens while that key exists.

// Seals `plain`. Fails when no key can be had or made.
Result<std::string> protect_user_data(std::string_view plain, const std::filesystem::path& key_folder);

// Opens what `protect_user_data` sealed; nothing when no available key opens it.
std::optional<std::string> unprotect_user_data(std::string_view sealed,
                                               const std::filesystem::path& key_folder);

}  // namespace quorvin::platform
