#pragma once

#include <filesystem>

#include "base/result.h"

namespace quorvin {

// Extracts the client package `archive` into `target`. When every entry lies below one common
// top folder, that folder is left out, so Client/connect.exe becomes target/connect.exe.
// Entries whose names would leave the target, folders of the archive and entries that come
// out empty are skipped; parent folders are created for the files written; existing files are
// overwritten and nothing else in the target is touched. Nothing is undone on a failure.
// Failures: `Io` when the archive cannot be opened or a folder or file cannot be created or
// written (damaged data included); `Zip` when the archive or an entry cannot be read.
Status extract_client_archive(const std::filesystem::path& archive,
                              const std::filesystem::path& target);

}  // namespace quorvin
