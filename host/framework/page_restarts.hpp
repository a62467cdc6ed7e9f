#pragma once

#include <chrono>

namespace velmora {

// Whether a web view's page is loaded again once its web process has ended. A process that
// ends each time soon after its page is asked for (a page that brings it down as it starts, a
// machine out of memory) would be started over and over: after `most_in_a_row` endings in a
// row, each within `soon` of the load before it, the page is given up. An ending after a page
// that ran longer starts the count afresh.
class PageRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int most_in_a_row = 3;
  static constexpr std::chrono::seconds soon{10};

  // The page was asked for at `now`.
  void loaded(Clock::time_point now) { loaded_at_ = now; }
  // The page's process ended at `now`: whether the page is to be loaded again.
  bool load_again(Clock::time_point now);

 private:
  Clock::time_point loaded_at_;
  int soon_in_a_row_ = 0;
};

}  // namespace velmora
