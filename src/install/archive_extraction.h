#pragma once

// PLACEHOLDER until the client installation lands: the declaration is final, the body below
// extracts nothing yet.

#include <filesystem>
#include <string>

#include "app/result.h"

namespace quorvin {

// Extracts the client ZIP archive at `archive` into the folder `target`.
Status extract_client_archive(const std::string& archive, const std::filesystem::path& target);

}  // namespace quorvin
