/*
 * Turns an AdError into the {code, message} object that is sent back. error_code maps each kind to
 * a fixed upper-case code. error_message builds a readable text and appends the error's detail for
 * the kinds that carry one. unsupported_platform_error builds the error whose detail is this
 * platform's spelling.
 */
#include "plugins/plinket/ad_error.hpp"

#include "plugins/plinket/records.hpp"

namespace velmora::plinket {

std::string_view error_code(AdError::Kind kind) {
  switch (kind) {
    case AdError::Kind::not_initialized:
      return "NOT_INITIALIZED";
    case AdError::Kind::invalid_configuration:
      return "INVALID_CONFIGURATION";
    case AdError::Kind::invalid_argument:
      return "INVALID_ARGUMENT";
    case AdError::Kind::ad_not_ready:
      return "AD_NOT_READY";
    case AdError::Kind::consent_required:
      return "CONSENT_REQUIRED";
    case AdError::Kind::load_failed:
      return "LOAD_FAILED";
    case AdError::Kind::show_failed:
      return "SHOW_FAILED";
    case AdError::Kind::unsupported_platform:
      return "UNSUPPORTED_PLATFORM";
    case AdError::Kind::native:
      return "NATIVE_ERROR";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast. It falls back to
  // the native code.
  return "NATIVE_ERROR";
}

std::string error_message(const AdError& error) {
  switch (error.kind) {
    case AdError::Kind::not_initialized:
      return "the plugin is not initialized yet; call `AdMob.initialize()` first";
    case AdError::Kind::invalid_configuration:
      return "invalid configuration: " + error.detail;
    case AdError::Kind::invalid_argument:
      return "invalid argument: " + error.detail;
    case AdError::Kind::ad_not_ready:
      return "the ad is not ready yet; load it first and wait for it to resolve";
    case AdError::Kind::consent_required:
      return "consent is required before ads can be requested; call `AdMob.requestConsent()` first";
    case AdError::Kind::load_failed:
      return "failed to load the ad: " + error.detail;
    case AdError::Kind::show_failed:
      return "failed to show the ad: " + error.detail;
    case AdError::Kind::unsupported_platform:
      // For this kind, detail holds the platform's name, as unsupported_platform_error sets it.
      return "this API is not supported on " + error.detail;
    case AdError::Kind::native:
      return "native error: " + error.detail;
  }
  // As with the code, a kind outside the enumerators is reported as a native error.
  return "native error: " + error.detail;
}

nlohmann::ordered_json serialize_ad_error(const AdError& error) {
  // ordered_json keeps insertion order, so code is written before message.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = error_code(error.kind);
  out["message"] = error_message(error);
  return out;
}

AdError unsupported_platform_error() {
  // The platform's spelling becomes the detail, so the message reads "this API is not supported
  // on" followed by it.
  return {AdError::Kind::unsupported_platform, std::string(spelling(this_platform))};
}

}  // namespace velmora::plinket
