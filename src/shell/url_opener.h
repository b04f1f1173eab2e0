#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvin::shell {

// Opens a URL with the system's default handler for its scheme, without blocking the main
// thread. `done` runs on the main thread with nothing on success or the system's error text.
void open_url_with_system(const std::string& url,
                          std::function<void(std::optional<std::string> error)> done);

}  // namespace quorvin::shell
