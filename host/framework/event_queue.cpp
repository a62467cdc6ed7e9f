/*
 * Bounds a page's event queue by event count and by the length of each event's compact JSON text,
 * which is counted at push and reset by take_all.
 */
#include "host/framework/event_queue.hpp"

namespace velmora {

bool EventQueue::push(nlohmann::ordered_json message) {
  const std::size_t bytes = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
  // Subtracting from max_bytes keeps the check from overflowing, because bytes_ never exceeds
  // max_bytes.
  if (events_.size() >= max_events || bytes > max_bytes - bytes_) return false;
  events_.push_back(std::move(message));
  bytes_ += bytes;
  return true;
}

nlohmann::ordered_json EventQueue::take_all() {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (auto& event : events_) all.push_back(std::move(event));
  events_.clear();
  bytes_ = 0;
  return all;
}

}  // namespace velmora
