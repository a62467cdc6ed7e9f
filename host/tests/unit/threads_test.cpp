#include "host/framework/main_thread.hpp"
#include "host/framework/task_pool.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

TEST(TaskPoolStop, WaitsForTheRunningTaskAndDropsTheRest) {
  TaskPool pool(1, "test");
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;
  auto dropped = std::make_shared<int>(0);
  std::weak_ptr<int> dropped_alive = dropped;
  pool.spawn([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finished = true;
  });
  bool ran_dropped = false;
  pool.spawn([&ran_dropped, keep = std::move(dropped)] { ran_dropped = true; });
  while (!started) std::this_thread::yield();
  pool.stop();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(ran_dropped);
  EXPECT_TRUE(dropped_alive.expired());  // released, so a dropped command's responder answers
  // A task spawned after the stop is released at once, never kept for a worker.
  auto late = std::make_shared<int>(0);
  std::weak_ptr<int> late_alive = late;
  pool.spawn([keep = std::move(late)] {});
  EXPECT_TRUE(late_alive.expired());
}

}  // namespace
}  // namespace velmora
