#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvin::shell {

// Shows the system's folder picker with `title`, no owner window, no start folder and no
// filters, without blocking the main loop. `done` runs on the main thread when it closes: the
// chosen folder's path (text that is not valid UTF-8 gets U+FFFD in its place), or nothing when
// the user did not accept a folder or the choice has no file-system path. Main thread only.
void show_folder_dialog(const std::string& title,
                        std::function<void(std::optional<std::string>)> done);

}  // namespace quorvin::shell
