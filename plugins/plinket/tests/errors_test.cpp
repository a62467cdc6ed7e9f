/*
 * Fixes the wire form of errors, answers and enumerations. Each AdError kind maps to an upper-case
 * code and to a message made of fixed text plus, for some kinds, its detail string.
 * serialize_ad_error writes the code before the message. The to_json and status_result answers
 * keep their field order in compact dumps, and from_spelling matches enumeration spellings in
 * exact case only.
 */
#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::plinket {
namespace {

// Kinds with a fixed message are given an empty detail. The others insert their detail into a
// template: load_failed with "no fill" gives "failed to load the ad: no fill".
TEST(AdError, CodesAndMessages) {
  using Kind = AdError::Kind;
  struct Row {
    AdError error;
    std::string code;
    std::string message;
  };
  const std::vector<Row> rows{
      {{Kind::not_initialized, ""},
       "NOT_INITIALIZED",
       "the plugin is not initialized yet; call `AdMob.initialize()` first"},
      {{Kind::invalid_configuration, "x"}, "INVALID_CONFIGURATION", "invalid configuration: x"},
      {{Kind::invalid_argument, "y"}, "INVALID_ARGUMENT", "invalid argument: y"},
      {{Kind::ad_not_ready, ""}, "AD_NOT_READY", "the ad is not ready yet; load it first and wait for it to resolve"},
      {{Kind::consent_required, ""},
       "CONSENT_REQUIRED",
       "consent is required before ads can be requested; call `AdMob.requestConsent()` first"},
      {{Kind::load_failed, "no fill"}, "LOAD_FAILED", "failed to load the ad: no fill"},
      {{Kind::show_failed, "gone"}, "SHOW_FAILED", "failed to show the ad: gone"},
      {{Kind::unsupported_platform, "linux"}, "UNSUPPORTED_PLATFORM", "this API is not supported on linux"},
      {{Kind::native, "boom"}, "NATIVE_ERROR", "native error: boom"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(error_code(row.error.kind), row.code);
    EXPECT_EQ(error_message(row.error), row.message);
    // ordered_json keeps insertion order, so comparing dumps also checks that "code" comes before
    // "message".
    const nlohmann::ordered_json expected{{"code", row.code}, {"message", row.message}};
    EXPECT_EQ(serialize_ad_error(row.error).dump(), expected.dump());
  }
  // The helper builds the linux unsupported-platform error that the command tests expect from
  // every ad operation.
  EXPECT_EQ(serialize_ad_error(unsupported_platform_error()).dump(),
            R"({"code":"UNSUPPORTED_PLATFORM","message":"this API is not supported on linux"})");
}

// Dumps have no spaces and keep field order. For example, InitializeResult{true, Platform::linux,
// true} gives initialized, platform, testing, in that order.
TEST(Answers, AreWrittenCompactInTheirOrder) {
  EXPECT_EQ(
      to_json(AdStatus{}).dump(),
      R"({"initialized":false,"platform":"linux","testing":false,"consentStatus":"unknown",)"
      R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})");
  EXPECT_EQ(to_json(InitializeResult{true, Platform::linux, true}).dump(),
            R"({"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(to_json(InitializedEvent{Platform::linux, false}).dump(), R"({"platform":"linux","testing":false})");
  // status_result wraps one spelling under a single "status" key; two-word enumerators are spelled
  // in lowerCamelCase, as in notRequired.
  EXPECT_EQ(status_result(ConsentStatus::not_required).dump(), R"({"status":"notRequired"})");
  EXPECT_EQ(status_result(TrackingStatus::not_determined).dump(), R"({"status":"notDetermined"})");
}

TEST(Enumerations, SpellingsInValueOrder) {
  EXPECT_EQ(spelling(Platform::android), "android");
  EXPECT_EQ(spelling(Platform::windows), "windows");
  EXPECT_EQ(spelling(Platform::macos), "macos");
  EXPECT_EQ(spelling(ConsentStatus::obtained), "obtained");
  EXPECT_EQ(spelling(TrackingStatus::authorized), "authorized");
  EXPECT_EQ(spelling(BannerSize::full_banner), "fullBanner");
  EXPECT_EQ(spelling(BannerSize::leaderboard), "leaderboard");
  EXPECT_EQ(from_spelling<BannerPosition>("bottom"), BannerPosition::bottom);
  // from_spelling is case-sensitive and gives nullopt for any spelling it does not know.
  EXPECT_EQ(from_spelling<BannerPosition>("Bottom"), std::nullopt);
  // These two lines pin underlying values, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(*from_spelling<TrackingStatus>("notAvailable")), 4);
  EXPECT_EQ(static_cast<int>(*from_spelling<BannerSize>("adaptive")), 5);
}

}  // namespace
}  // namespace velmora::plinket
