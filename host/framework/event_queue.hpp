#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <string>

namespace velmora {

// The events waiting for one page to fetch them. A page that stops fetching (busy, or hung)
// must not make the host hold events without end: past either limit an event is refused.
class EventQueue {
 public:
  static constexpr std::size_t max_events = 1024;
  static constexpr std::size_t max_bytes = std::size_t{16} << 20;  // as the events' JSON text

  // Queues the message; false, with nothing queued, when it would pass a limit.
  bool push(nlohmann::ordered_json message);
  // Every queued message, oldest first, as a JSON array; the queue is empty afterwards.
  nlohmann::ordered_json take_all();

  std::size_t size() const { return events_.size(); }

 private:
  std::deque<nlohmann::ordered_json> events_;
  std::size_t bytes_ = 0;
};

}  // namespace velmora
