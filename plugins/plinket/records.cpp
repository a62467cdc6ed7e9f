/*
 * Turns the plugin's answers and its initialized event into JSON objects. Each uses nlohmann's
 * ordered_json, which keeps members in insertion order, so the order of the assignments below is
 * the order written out; enumerations go out as their spellings, not their numbers.
 */
#include "plugins/plinket/records.hpp"

namespace velmora::plinket {

using nlohmann::ordered_json;

ordered_json to_json(const InitializeResult& result) {
  ordered_json out = ordered_json::object();
  out["initialized"] = result.initialized;
  out["platform"] = spelling(result.platform);
  out["testing"] = result.testing;
  return out;
}

// Eight members in this fixed order; consent and tracking are written as spellings, e.g.
// TrackingStatus::not_available as "notAvailable".
ordered_json to_json(const AdStatus& status) {
  ordered_json out = ordered_json::object();
  out["initialized"] = status.initialized;
  out["platform"] = spelling(status.platform);
  out["testing"] = status.testing;
  out["consentStatus"] = spelling(status.consent_status);
  out["trackingStatus"] = spelling(status.tracking_status);
  out["interstitialReady"] = status.interstitial_ready;
  out["rewardedReady"] = status.rewarded_ready;
  out["bannerVisible"] = status.banner_visible;
  return out;
}

ordered_json to_json(const InitializedEvent& event) {
  ordered_json out = ordered_json::object();
  out["platform"] = spelling(event.platform);
  out["testing"] = event.testing;
  return out;
}

// Both overloads build one member, e.g. ConsentStatus::not_required gives
// {"status":"notRequired"}.
ordered_json status_result(ConsentStatus status) { return ordered_json{{"status", spelling(status)}}; }

ordered_json status_result(TrackingStatus status) { return ordered_json{{"status", spelling(status)}}; }

}  // namespace velmora::plinket
