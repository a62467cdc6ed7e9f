#include "host/framework/task_pool.hpp"

#include <cstdio>
#include <exception>

namespace velmora {

TaskPool::TaskPool(unsigned workers, std::string log_name) : log_name_(std::move(log_name)) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() { stop(); }

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskPool::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  ready_.notify_all();
  for (std::jthread& worker : workers_)
    if (worker.joinable()) worker.join();
  // Released here, outside the lock: a dropped command's responder answers its caller then.
  dropped.clear();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      // A task answers its own caller; an escaped exception must not take the pool down.
      std::fprintf(stderr, "%s: task failed: %s\n", log_name_.c_str(), error.what());
    }
  }
}

}  // namespace velmora
