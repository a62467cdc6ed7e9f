/*
 * Initialises the desktop backend, which only resets consent to unknown and tracking to
 * unavailable.
 */
#include "plugins/plinket/desktop.hpp"

namespace velmora::plinket {

void Admob::initialise(SharedState& state, const BackendStart&) const {
  state.with([](AdState& s) {
    s.consent = ConsentStatus::unknown;
    s.tracking = TrackingStatus::not_available;
  });
}

}  // namespace velmora::plinket
