#pragma once

#include "app/app_context.h"
#include "base/result.h"

namespace quorvin {

// Stack size of the thread that builds the application context.
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
// Fails with "unable to create thread with 8MiB stack: {}" when the thread cannot start, or with
// the builder's own error.
Result<AppContext> build_app_context_on_thread(EmbeddedAssetRecord assets);

}  // namespace quorvin
