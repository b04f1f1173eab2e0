#pragma once

#include <functional>

namespace quorvin::shell {

// The shell's task runtime. Tasks run on a pool of worker threads that grows on demand up to
// 512 threads, so a long task (a download, an extraction) never keeps another from starting.
// Idle threads are reused and retired by GLib.
void spawn_task(std::function<void()> task);

// Runs `work` on the GTK main thread: at once when called there, else on the main loop's next
// turn. Every WebKit and JavaScriptCore call goes through here.
void run_on_main_thread(std::function<void()> work);

}  // namespace quorvin::shell
