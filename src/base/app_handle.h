#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin {

// What the window application offers a running command. Every member may be called from any
// thread; the shell carries the work over to its main thread.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends an event with a JSON payload to every listener of the page. A failure to send is
  // dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // Ends the event loop; the process exits with `code`.
  virtual void exit(int code) = 0;

  // Opens the system's folder picker (folders only, no start folder, no filters, no owner
  // window) and waits until it closes. Yields the chosen folder's path as text, nothing when
  // the user cancelled or the choice has no file-system path, or an error when the dialog task
  // itself failed. Must not be called on the main thread.
  virtual Result<std::optional<std::string>> pick_folder(std::string_view title) = 0;
};

}  // namespace quorvin
