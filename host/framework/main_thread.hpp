#pragma once

#include <functional>

namespace velmora {

// True on the process's main thread, the one that runs the GTK main loop.
bool on_main_thread();

// Runs the task on the main thread: at once when called there, else queued to the main loop.
// The task is also released there, so it may hold objects that belong to that thread. Queued
// work that the loop no longer runs (after the exit) is never run on another thread.
void run_on_main(std::function<void()> task);

}  // namespace velmora
