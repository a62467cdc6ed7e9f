#pragma once

#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/state.hpp"

#include <string_view>

namespace velmora::plinket {

// What the initialisation hands the platform backend.
struct BackendStart {
  std::string_view app_id;
  bool is_testing = false;
  bool automatically_request_consent = false;
  bool request_tracking_authorization = false;
  bool debug = false;
};

// The platform backend, kept as managed state beside SharedState. This desktop has no ad
// network: initialising only resets consent and tracking, tracking is never available, and
// every ad operation (load, show, hide, destroy, ask for consent) fails as unsupported.
class Admob {
 public:
  void initialise(SharedState& state, const BackendStart& start) const;
  TrackingStatus request_tracking_authorization() const { return TrackingStatus::not_available; }
  AdError ad_operation() const { return unsupported_platform_error(); }
};

}  // namespace velmora::plinket
