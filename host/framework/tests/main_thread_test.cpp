#include "host/framework/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

// After the loop has quit nobody holds the main context; a worker's late work must still not
// run on the worker (it would make WebKit calls off the main thread).
TEST(RunOnMain, NeverRunsTheTaskOnAWorkerWhileNoLoopRuns) {
  std::thread::id ran_on;
  std::thread worker([&] { run_on_main([&] { ran_on = std::this_thread::get_id(); }); });
  worker.join();
  EXPECT_EQ(ran_on, std::thread::id());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(RunOnMain, RunsAtOnceOnTheMainThread) {
  bool ran = false;
  run_on_main([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(on_main_thread());
}

}  // namespace
}  // namespace velmora
