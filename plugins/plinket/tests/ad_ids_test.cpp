/*
 * Tests the AdMob id helpers: the shape check on app and ad unit ids, the choice of app id per
 * platform with fallback to sample ids in test mode, and the exact error texts. Each test is
 * table-driven, with SCOPED_TRACE naming the failing row.
 */
#include "plugins/plinket/ad_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::plinket {
namespace {

// A run of count sevens, so rows vary digit counts without spelling out long ids.
std::string digits(std::size_t count) { return std::string(count, '7'); }

TEST(AdIds, ShapeCheck) {
  struct Row {
    std::string text;
    char separator;
    bool valid;
  };
  // The rows pin the shape: the exact lowercase prefix, 9 to 16 ASCII digits, the given separator,
  // then 9 to 16 more digits, nothing around it. 16 and 10 digits pass; 8 or 17 on either side
  // fail; so do a letter, a minus, a space, a second separator, a separator other than the one
  // asked for, and a digit outside ASCII.
  const std::vector<Row> rows{
      {"ca-app-pub-" + digits(9) + "~" + digits(9), '~', true},
      {"ca-app-pub-" + digits(16) + "~" + digits(16), '~', true},
      {"ca-app-pub-" + digits(16) + "~" + digits(10), '~', true},
      {"ca-app-pub-" + digits(8) + "~" + digits(10), '~', false},
      {"ca-app-pub-" + digits(17) + "~" + digits(10), '~', false},
      {"ca-app-pub-" + digits(16) + "~" + digits(8), '~', false},
      {"ca-app-pub-" + digits(16) + "~" + digits(17), '~', false},
      {"ca-app-pub-" + digits(8) + "a" + digits(7) + "~" + digits(10), '~', false},
      {"ca-app-pub-" + digits(16) + "~" + digits(5) + "x" + digits(4), '~', false},
      {"ca-app-pub-" + digits(16) + "/" + digits(10), '~', false},
      {"ca-app-pub-" + digits(16) + "/" + digits(10), '/', true},
      {"ca-app-pub-" + digits(16) + "~" + digits(10), '/', false},
      {"ca-app-pub-" + digits(10) + "~" + digits(10) + "~" + digits(10), '~', false},
      {"ca-app-pub-" + digits(10) + "~", '~', false},
      {"ca-app-pub-~" + digits(10), '~', false},
      {"ca-app-pub-", '~', false},
      {"", '~', false},
      {"CA-APP-PUB-" + digits(16) + "~" + digits(10), '~', false},
      {" ca-app-pub-" + digits(16) + "~" + digits(10), '~', false},
      {"ca-app-pub-" + digits(16) + "~" + digits(10) + " ", '~', false},
      {"ca-app-pub-" + digits(16) + "~-" + digits(9), '~', false},
      {"ca-app-pub-\xd9\xa3" + digits(14) + "~" + digits(10), '~', false},  // an Arabic-Indic digit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(is_valid_ad_id(row.text, row.separator), row.valid);
  }
  // The built-in samples pass the same check and are 38 characters, which with the 11-character
  // prefix and one separator leaves 26 digits.
  EXPECT_TRUE(is_valid_ad_id(sample_app_id_android, '~'));
  EXPECT_TRUE(is_valid_ad_id(sample_app_id_ios, '~'));
  EXPECT_EQ(sample_app_id_android.size(), 38u);
  EXPECT_EQ(sample_app_id_ios.size(), 38u);
}

TEST(AdIds, ResolveAppId) {
  // Each config copies the one before and adds to it: testing sets is_testing, common adds app_id,
  // own adds both per-platform ids.
  AdMobConfig none;
  AdMobConfig testing;
  testing.is_testing = true;
  AdMobConfig common = testing;
  common.app_id = "common";
  AdMobConfig own = common;
  own.android_app_id = "android";
  own.ios_app_id = "ios";
  AdMobConfig empty = testing;
  empty.app_id = "";
  // Rows hold references, so the configs above must outlive the table.
  struct Row {
    const AdMobConfig& config;
    Platform platform;
    std::optional<std::string> expected;
  };
  // Without test mode or ids there is no app id; in test mode with none given, iOS gets the iOS
  // sample and other platforms, Linux and Windows included, the Android one; a per-platform id
  // wins only on its own platform; an empty app_id comes back as it is, not replaced by a sample.
  const std::vector<Row> rows{
      {none, Platform::linux, std::nullopt},
      {none, Platform::android, std::nullopt},
      {testing, Platform::linux, std::string(sample_app_id_android)},
      {testing, Platform::windows, std::string(sample_app_id_android)},
      {testing, Platform::ios, std::string(sample_app_id_ios)},
      {common, Platform::linux, "common"},
      {own, Platform::linux, "common"},
      {own, Platform::android, "android"},
      {own, Platform::ios, "ios"},
      {empty, Platform::linux, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(spelling(row.platform)));
    EXPECT_EQ(resolve_app_id(row.config, row.platform), row.expected);
  }
}

// The texts carry the invalid configuration prefix; validate_ad_unit_id gives no error for a
// well-shaped id with the '/' separator and an error for anything else.
TEST(AdIds, ErrorTexts) {
  EXPECT_EQ(error_message(app_id_required_error()),
            "invalid configuration: an AdMob App ID is required: set `appId` or the per-platform "
            "`androidAppId`/`iosAppId` in `AdMob.initialize()` (or in the `plugins > plinket` section of "
            "config/app_config.cpp)");
  EXPECT_EQ(error_message(invalid_app_id_error("x~1")),
            "invalid configuration: `x~1` is not a valid AdMob App ID; expected the "
            "`ca-app-pub-<publisher id>~<app id>` shape from the AdMob console");
  EXPECT_EQ(validate_ad_unit_id("ca-app-pub-" + digits(16) + "/" + digits(10)), std::nullopt);
  EXPECT_EQ(error_message(*validate_ad_unit_id("bad")),
            "invalid configuration: `bad` is not a valid Ad Unit ID; expected the "
            "`ca-app-pub-<publisher id>/<ad unit id>` shape from the AdMob console");
}

}  // namespace
}  // namespace velmora::plinket
