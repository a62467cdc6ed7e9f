/*
 * Helpers over the shared state: clearing an ad slot, and copying the state into a status answer.
 */
#include "plugins/plinket/state.hpp"

namespace velmora::plinket {

void reset_ad_slot(AdSlot& slot) {
  slot.state = AdSlotState::destroyed;
  slot.ad_unit_id.reset();
}

// The whole copy is made under one lock, so the answer reflects one moment; a slot counts as
// ready, and the banner as visible, only in state ready.
AdStatus status_snapshot(SharedState& state) {
  return state.with([](const AdState& s) {
    return AdStatus{.initialized = s.initialized,
                    .platform = this_platform,
                    .testing = s.config.is_testing,
                    .consent_status = s.consent,
                    .tracking_status = s.tracking,
                    .interstitial_ready = s.interstitial.state == AdSlotState::ready,
                    .rewarded_ready = s.rewarded.state == AdSlotState::ready,
                    .banner_visible = s.banner.state == AdSlotState::ready};
  });
}

}  // namespace velmora::plinket
