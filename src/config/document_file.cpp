#include "config/document_file.h"

#include <system_error>

namespace quorvin {

bool is_nonempty_file(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  auto size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

}  // namespace quorvin
