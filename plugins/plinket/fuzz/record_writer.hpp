/*
 * Turns each record type back into a JSON object with the keys the reader accepts, so a fuzzer can
 * compare a record with what its written form reads back as. Absent optional fields are left out
 * rather than written as null, while flags are always written.
 */
#pragma once

// Writes the records that the plugin only ever reads, so that the fuzzers can check that
// whatever is read writes back to the same record.

#include "plugins/plinket/records.hpp"

#include <nlohmann/json.hpp>

namespace velmora::plinket::fuzz {

using nlohmann::ordered_json;

// An absent text writes no key, which the reader also takes as absent.
inline void put(ordered_json& out, const char* key, const std::optional<std::string>& text) {
  if (text) out[key] = *text;
}

template <class E>
void put(ordered_json& out, const char* key, const std::optional<E>& value) {
  // An enumeration is written as its spelling string, the plain form the reader accepts besides
  // the one-member object.
  if (value) out[key] = spelling(*value);
}

inline ordered_json write(const AdMobConfig& c) {
  ordered_json out = ordered_json::object();
  put(out, "appId", c.app_id);
  put(out, "androidAppId", c.android_app_id);
  put(out, "iosAppId", c.ios_app_id);
  out["isTesting"] = c.is_testing;
  out["initializeOnStartup"] = c.initialize_on_startup;
  out["requestTrackingAuthorization"] = c.request_tracking_authorization;
  out["automaticallyRequestConsent"] = c.automatically_request_consent;
  out["debug"] = c.debug;
  return out;
}

inline ordered_json write(const AdUnitIds& ids) {
  ordered_json out = ordered_json::object();
  put(out, "banner", ids.banner);
  put(out, "interstitial", ids.interstitial);
  put(out, "rewarded", ids.rewarded);
  return out;
}

inline ordered_json write(const ConfigureOptions& options) {
  ordered_json out = ordered_json::object();
  // A nested AdUnitIds is written only when present; the reader treats an absent key as absent.
  if (options.ad_unit_ids) out["adUnitIds"] = write(*options.ad_unit_ids);
  return out;
}

inline ordered_json write(const LoadAdOptions& options) {
  ordered_json out = ordered_json::object();
  put(out, "adUnitId", options.ad_unit_id);
  return out;
}

inline ordered_json write(const ShowBannerOptions& options) {
  ordered_json out = ordered_json::object();
  put(out, "adUnitId", options.ad_unit_id);
  put(out, "position", options.position);
  put(out, "size", options.size);
  return out;
}

inline ordered_json write(const SetBannerPositionOptions& options) {
  // The position is a required field here, so it is always written.
  return ordered_json{{"position", spelling(options.position)}};
}

}  // namespace velmora::plinket::fuzz
