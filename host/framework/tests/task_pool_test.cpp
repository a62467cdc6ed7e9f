#include "host/framework/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace velmora {
namespace {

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
