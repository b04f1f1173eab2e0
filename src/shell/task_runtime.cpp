/*
 * Provides two hand-offs. spawn_task boxes a callable on the heap and pushes it to a shared GLib
 * thread pool that is created on first use. run_on_main_thread boxes one and posts it to the
 * default main context. In both cases the receiving function takes ownership of the box and frees
 * it after the call.
 */
#include "shell/task_runtime.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quorvin::shell {

namespace {

// The pool is not exclusive, so threads are started only when needed, up to this many at once.
constexpr int kMaxThreads = 512;

void run_task(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
}

GThreadPool* pool() {
  static GThreadPool* instance = [] {
    GError* error = nullptr;
    GThreadPool* created = g_thread_pool_new(run_task, nullptr, kMaxThreads, FALSE, &error);
    if (created == nullptr) {
      std::fprintf(stderr, "task runtime: %s\n", error ? error->message : "cannot create pool");
      // No task could run without the pool, so failing to create it ends the process.
      std::abort();
    }
    return created;
  }();
  return instance;
}

gboolean run_work(gpointer data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  // Returning G_SOURCE_REMOVE makes each posted piece of work run only once.
  return G_SOURCE_REMOVE;
}

}  // namespace

void spawn_task(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  // When no new thread can be started the task stays queued and runs on the next free one.
  g_thread_pool_push(pool(), boxed, nullptr);
}

void run_on_main_thread(std::function<void()> work) {
  // Passing nullptr selects the default main context.
  g_main_context_invoke(nullptr, run_work, new std::function<void()>(std::move(work)));
}

}  // namespace quorvin::shell
