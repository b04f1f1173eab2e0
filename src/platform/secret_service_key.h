#pragma once

#include <optional>

#include "platform/user_key.h"

namespace quorvin::platform {

// True when a session bus is reachable without starting one and a Secret Service (a keyring
// daemon) owns its name on it. Nothing is activated or launched by the test.
bool secret_service_running();

// The per-user key kept in the Secret Service; nothing when none is stored there or the service
// cannot be asked (locked, refused, gone).
std::optional<UserKey> lookup_secret_service_key();

// Keeps `key` in the default collection of the Secret Service; false when that fails.
bool store_secret_service_key(const UserKey& key);

}  // namespace quorvin::platform
