#pragma once

#include "plugins/plinket/records.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmora::plinket {

// Of the slot states an ad can pass through, this platform stores only these three.
enum class AdSlotState : std::uint8_t { idle = 0, ready = 2, destroyed = 5 };

// One full-screen kind of ad.
struct AdSlot {
  std::optional<std::string> ad_unit_id;
  AdSlotState state = AdSlotState::idle;
};

// Position and size keep their initial values on this platform.
struct BannerSlot {
  std::optional<std::string> ad_unit_id;
  BannerPosition position = BannerPosition::bottom;
  AdSlotState state = AdSlotState::idle;  // ready: the banner is visible
  BannerSize size = BannerSize::adaptive;
};

struct AdState {
  AdMobConfig config;
  AdUnitIds ad_unit_ids;
  AdSlot interstitial;
  AdSlot rewarded;
  BannerSlot banner;
  bool initialized = false;
  ConsentStatus consent = ConsentStatus::unknown;
  TrackingStatus tracking = TrackingStatus::not_available;
};

// The plugin's one state record for the life of the process, behind one lock. `with` holds the
// lock only while its function runs, so nothing can hold it across an answer or an event:
// callers copy out what they answer or send.
class SharedState {
 public:
  explicit SharedState(AdMobConfig config) { state_.config = std::move(config); }
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  template <class F>
  decltype(auto) with(F&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(work)(state_);
  }

 private:
  std::mutex mutex_;
  AdState state_;
};

// The caller holds the lock (it works on the record `with` hands out).
void reset_ad_slot(AdSlot& slot);

AdStatus status_snapshot(SharedState& state);

}  // namespace velmora::plinket
