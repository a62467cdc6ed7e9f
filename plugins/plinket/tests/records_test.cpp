/*
 * Checks that the plugin's records serialise to compact JSON with keys in a fixed order and
 * camel-case enum spellings. It also checks that enum spellings are looked up case-sensitively and
 * that the enumerators' underlying values stay where the tests pin them.
 */
#include "plugins/plinket/records.hpp"

#include <gtest/gtest.h>

namespace velmora::plinket {
namespace {

TEST(Answers, AreWrittenCompactInTheirOrder) {
  // A default AdStatus has every flag false, platform linux, consent "unknown" and tracking
  // "notAvailable". The whole string is compared, so renaming or reordering a field breaks this.
  EXPECT_EQ(
      to_json(AdStatus{}).dump(),
      R"({"initialized":false,"platform":"linux","testing":false,"consentStatus":"unknown",)"
      R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})");
  EXPECT_EQ(to_json(InitializeResult{true, Platform::linux, true}).dump(),
            R"({"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(to_json(InitializedEvent{Platform::linux, false}).dump(), R"({"platform":"linux","testing":false})");
  // status_result puts a single spelling under "status" and works for both consent and tracking
  // values.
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
  // Lookup is case-sensitive: "Bottom" gives nullopt, not bottom.
  EXPECT_EQ(from_spelling<BannerPosition>("Bottom"), std::nullopt);
  // These pin the underlying integers, so inserting or reordering enumerators fails here.
  EXPECT_EQ(static_cast<int>(*from_spelling<TrackingStatus>("notAvailable")), 4);
  EXPECT_EQ(static_cast<int>(*from_spelling<BannerSize>("adaptive")), 5);
}

}  // namespace
}  // namespace velmora::plinket
