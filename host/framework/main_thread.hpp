#pragma once

#include <functional>

namespace velmora {

// Runs the task on the main loop's thread: at once when called there, else queued to it.
// The task is also released there, so it may hold objects that belong to that thread.
void run_on_main(std::function<void()> task);

}  // namespace velmora
