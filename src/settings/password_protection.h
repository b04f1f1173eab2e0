#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin {

// The remembered password as the settings file holds it: the user's data protection applied to
// its UTF-8 bytes, written as this prefix followed by base64. The key is kept apart from the file
// (see platform/data_protection.h); `key_folder` is the launcher's data folder.
inline constexpr std::string_view kProtectedPasswordPrefix = "quorvin-protected:v1:";

// The stored form of `password`: empty stays empty, anything else is protected. Fails when the
// protection cannot be applied; the password is then never written in plain text.
Result<std::string> protect_password(std::string_view password,
                                     const std::filesystem::path& key_folder);

// The password behind a stored value: a protected value opens to its text, or to the empty text
// when it cannot be opened (another user's or machine's, damaged, not UTF-8); any other value is
// taken as the plain password.
std::string restore_password(std::string_view stored, const std::filesystem::path& key_folder);

}  // namespace quorvin
