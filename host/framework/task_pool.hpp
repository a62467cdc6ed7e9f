#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// A fixed set of worker threads that run the plugins' asynchronous commands.
class TaskPool {
 public:
  // `log_name` prefixes the error stream's line about a task that failed.
  TaskPool(unsigned workers, std::string log_name);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Ignored once the pool has stopped.
  void spawn(std::function<void()> task);

  // Lets the running tasks finish, drops the ones not yet started and joins every worker.
  // Called from the main thread before the process ends; a task must not call it.
  void stop();

 private:
  void work();

  std::string log_name_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace velmora
