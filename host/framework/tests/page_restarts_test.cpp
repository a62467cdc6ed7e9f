#include "host/framework/page_restarts.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = PageRestarts::Clock;

// Loads the page at `at`, ends its process `ran` later, and answers whether it is loaded again.
bool end_after(PageRestarts& restarts, Clock::time_point& at, Clock::duration ran) {
  restarts.loaded(at);
  at += ran;
  return restarts.load_again(at);
}

TEST(PageRestarts, GivesUpOnTheLastOfTheEndingsInARowSoonAfterTheirLoad) {
  PageRestarts restarts;
  auto at = Clock::time_point() + 100s;
  for (int ending = 1; ending < PageRestarts::most_in_a_row; ++ending)
    EXPECT_TRUE(end_after(restarts, at, 1s)) << "ending " << ending;
  EXPECT_FALSE(end_after(restarts, at, PageRestarts::soon - 1ms));
}

TEST(PageRestarts, StartsTheCountAfreshAfterAPageThatRanLonger) {
  PageRestarts restarts;
  auto at = Clock::time_point() + 100s;
  for (int round = 0; round < 3; ++round) {
    for (int ending = 1; ending < PageRestarts::most_in_a_row; ++ending) EXPECT_TRUE(end_after(restarts, at, 1s));
    EXPECT_TRUE(end_after(restarts, at, PageRestarts::soon)) << "round " << round;
  }
  for (int ending = 1; ending < PageRestarts::most_in_a_row; ++ending) EXPECT_TRUE(end_after(restarts, at, 1s));
  EXPECT_FALSE(end_after(restarts, at, 1s));
}

}  // namespace
}  // namespace velmora
