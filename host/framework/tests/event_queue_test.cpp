#include "host/framework/event_queue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

nlohmann::ordered_json event(int number, std::string text = {}) {
  return {{"event", "tick"}, {"payload", {{"n", number}, {"text", std::move(text)}}}};
}

TEST(EventQueue, RefusesEventsPastItsCountUntilThePageFetchesThem) {
  EventQueue queue;
  for (std::size_t i = 0; i < EventQueue::max_events; ++i) ASSERT_TRUE(queue.push(event(static_cast<int>(i))));
  EXPECT_FALSE(queue.push(event(-1)));
  EXPECT_EQ(queue.size(), EventQueue::max_events);

  const auto fetched = queue.take_all();
  ASSERT_EQ(fetched.size(), EventQueue::max_events);
  for (std::size_t i = 0; i < fetched.size(); ++i) EXPECT_EQ(fetched[i]["payload"]["n"], static_cast<int>(i));
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_TRUE(queue.push(event(0)));
}

TEST(EventQueue, RefusesEventsPastItsSize) {
  EventQueue queue;
  const std::string large(EventQueue::max_bytes / 3, 'x');
  EXPECT_TRUE(queue.push(event(1, large)));
  EXPECT_TRUE(queue.push(event(2, large)));
  EXPECT_FALSE(queue.push(event(3, large)));
  EXPECT_TRUE(queue.push(event(4)));  // a small one still fits
  EXPECT_FALSE(queue.push(event(5, std::string(EventQueue::max_bytes, 'y'))));
  EXPECT_EQ(queue.take_all().size(), 3u);
  EXPECT_TRUE(queue.push(event(6, large)));
}

TEST(EventQueue, HoldsEventsUpToExactlyItsSize) {
  const std::size_t bare = event(0).dump().size();
  const auto sized = [&](std::size_t bytes) { return event(0, std::string(bytes - bare, 'x')); };
  EventQueue queue;
  EXPECT_FALSE(queue.push(sized(EventQueue::max_bytes + 1)));
  EXPECT_TRUE(queue.push(sized(EventQueue::max_bytes - 1000)));
  EXPECT_FALSE(queue.push(sized(1001)));
  EXPECT_TRUE(queue.push(sized(1000)));
  EXPECT_EQ(queue.size(), 2u);
}

}  // namespace
}  // namespace velmora
