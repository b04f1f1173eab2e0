#pragma once

#include <string>
#include <string_view>

namespace quorvin::shell {

// Name of the script message handler that carries the page's calls.
inline constexpr const char* kBridgeHandlerName = "quorvin";

// The script injected at document start into the page's top frame. It defines the global
// object `window.__QUORVIN__`: `core.invoke(cmd, args)`, `event.listen(name, handler)` and
// `opener.openUrl(url, with)`. Calls carry `secret`, which only this script knows; events come
// back through the function named `event_hook`.
std::string bridge_script(std::string_view secret, std::string_view event_hook);

}  // namespace quorvin::shell
