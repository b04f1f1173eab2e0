/*
 * Runs build_app_context on a POSIX thread of its own with a larger stack. Inputs and result pass
 * through a Job on the caller's stack, and the caller blocks in pthread_join until the build ends.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <system_error>

namespace quorvin {

namespace {

struct Job {
  EmbeddedAssetRecord assets;
  // Empty until the thread has run; build fills it once, before the join returns.
  std::optional<Result<AppContext>> result;
};

void* build(void* data) {
  auto* job = static_cast<Job*>(data);
  job->result.emplace(build_app_context(std::move(job->assets)));
  return nullptr;
}

}  // namespace

Result<AppContext> build_app_context_on_thread(EmbeddedAssetRecord assets) {
  Job job{std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  // The thread is created only when the stack size was accepted; either failure code leads to the
  // same error.
  if (failed == 0) failed = pthread_create(&thread, &attributes, build, &job);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    return LauncherError::other("unable to create thread with 8MiB stack: " +
                                system_error_text(std::error_code(failed, std::system_category())));
  }
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace quorvin
