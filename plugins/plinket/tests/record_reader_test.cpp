/*
 * Tests the JSON record reader. read_record_text<R> turns text into a record R or a ReadError,
 * whose message is checked by substring. A record is read from either an object, with exact-case
 * keys, unknown keys skipped and each listed key allowed once, or an array whose elements fill the
 * fields by position. read_config_text gives the default configuration on any failure. tokenize
 * and member_value pick one top-level member out of a text.
 */
#include "plugins/plinket/record_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace velmora::plinket {
namespace {

// A text and what reading it gives: the record, or an error whose message holds the fragment.
template <class R>
struct Case {
  std::string text;
  // Either the record the text must yield, or a fragment the error message must contain.
  std::variant<R, std::string> expected;
};

template <class R>
void check_cases(const std::vector<Case<R>>& cases) {
  for (const Case<R>& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadResult<R> read = read_record_text<R>(c.text);
    if (const auto* record = std::get_if<R>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<R>(read)) << std::get<ReadError>(read).message;
      EXPECT_TRUE(std::get<R>(read) == *record);
    } else {
      ASSERT_TRUE(std::holds_alternative<ReadError>(read));
      EXPECT_NE(std::get<ReadError>(read).message.find(std::get<std::string>(c.expected)), std::string::npos)
          << std::get<ReadError>(read).message;
    }
  }
}

AdMobConfig config(std::optional<std::string> app_id, bool testing = false) {
  AdMobConfig out;
  out.app_id = std::move(app_id);
  out.is_testing = testing;
  return out;
}

TEST(RecordReader, AdMobConfigObjectForm) {
  AdMobConfig every_flag;
  // The chained assignments set all five flags to true.
  every_flag.initialize_on_startup = every_flag.request_tracking_authorization = true;
  every_flag.automatically_request_consent = every_flag.debug = every_flag.is_testing = true;
  AdMobConfig per_platform;
  per_platform.android_app_id = "a";
  // An empty iosAppId is kept as an empty string, which is different from absent.
  per_platform.ios_app_id = "";
  check_cases<AdMobConfig>({
      {"{}", AdMobConfig{}},
      {R"({"appId":"ca-app-pub-1~2","isTesting":true})", config("ca-app-pub-1~2", true)},
      {R"({"appId":null})", AdMobConfig{}},
      {R"({"androidAppId":"a","iosAppId":""})", per_platform},
      {R"({"isTesting":true,"initializeOnStartup":true,"requestTrackingAuthorization":true,)"
       R"("automaticallyRequestConsent":true,"debug":true})",
       every_flag},
      // Keys in exact case only; others are skipped with whatever they hold.
      {R"({"appid":"x","AppId":"y","isTesting ":true})", AdMobConfig{}},
      {R"({"extra":{"deep":[1,{"a":[null,{"b":{"appId":"z"}}]}],"s":"\u00e9"},"isTesting":true})",
       config(std::nullopt, true)},
      {R"({"extra":1,"extra":2})", AdMobConfig{}},
      // Flags are booleans or absent; texts are strings or null.
      {R"({"isTesting":null})", "invalid type: found null, expected a boolean"},
      {R"({"isTesting":"true"})", "expected a boolean"},
      {R"({"debug":1})", "expected a boolean"},
      {R"({"appId":5})", "invalid type: found a number, expected a string"},
      {R"({"appId":["x"]})", "expected a string"},
      // A listed key given twice is refused, whatever its values.
      {R"({"appId":"a","appId":"b"})", "duplicate field `appId`"},
      {R"({"isTesting":true,"x":0,"isTesting":true})", "duplicate field `isTesting`"},
      // Anything but an object or an array names the record.
      {"null", "invalid type: found null, expected struct AdMobConfig"},
      {"3", "expected struct AdMobConfig"},
      {R"("appId")", "expected struct AdMobConfig"},
      {"true", "expected struct AdMobConfig"},
  });
}

// Positions 0 to 2 are appId, androidAppId and iosAppId, position 3 is isTesting and position 7 is
// debug, as `full` shows. Shorter arrays leave the remaining fields at their defaults, and a 9th
// element is refused. A null at a flag position fails because flags cannot be null.
TEST(RecordReader, AdMobConfigArrayForm) {
  AdMobConfig full = config("i", true);
  full.android_app_id = "a";
  full.debug = true;
  check_cases<AdMobConfig>({
      {"[]", AdMobConfig{}},
      {R"(["i"])", config("i")},
      {R"([null,null,null,true])", config(std::nullopt, true)},
      {R"(["i","a",null,true,false,false,false,true])", full},
      {R"(["i","a",null,true,false,false,false,true,false])",
       "invalid length 9, expected struct AdMobConfig with at most 8"},
      {R"([null,null,null,null])", "expected a boolean"},
      {R"([1])", "expected a string"},
  });
}

// Surrounding whitespace is allowed. Trailing text, a second value, truncation, a byte-order mark,
// invalid UTF-8, a trailing comma, single quotes, an overflowing number such as 1e999, a null flag
// or a repeated key all give AdMobConfig{} instead of an error.
TEST(RecordReader, ConfigurationTextFallsBackToTheDefaults) {
  const AdMobConfig testing = config(std::nullopt, true);
  const std::vector<std::pair<std::string, AdMobConfig>> cases{
      {R"({"isTesting":true})", testing},
      {" \t\r\n{\"isTesting\":true}\n ", testing},
      {R"([null,null,null,true])", testing},
      {"null", {}},
      {"", {}},
      {"   ", {}},
      {R"({"isTesting":true} x)", {}},
      {R"({"isTesting":true}{})", {}},
      {R"({"isTesting":true)", {}},
      {R"({"isTesting":null})", {}},
      {R"({"initializeOnStartup":true,"initializeOnStartup":true})", {}},
      {"\xEF\xBB\xBF{\"isTesting\":true}", {}},
      {"{\"appId\":\"\xC3\x28\"}", {}},  // not UTF-8
      {R"({"isTesting":true,})", {}},
      {R"({'isTesting':true})", {}},
      {R"({"x":1e999,"isTesting":true})", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(read_config_text(text) == expected);
  }
}

// The AdUnitIds array form takes at most three elements, in banner, interstitial, rewarded order.
// A nested "banner" under an unknown key is ignored. ConfigureOptions holds an optional AdUnitIds,
// yet an explicit null for it is refused as a type error.
TEST(RecordReader, AdUnitIdsAndConfigureOptions) {
  const AdUnitIds banner_only{.banner = "b", .interstitial = std::nullopt, .rewarded = std::nullopt};
  const AdUnitIds all{.banner = "b", .interstitial = "i", .rewarded = "r"};
  check_cases<AdUnitIds>({
      {"{}", AdUnitIds{}},
      {R"({"banner":"b","other":{"banner":"x"}})", banner_only},
      {R"(["b","i","r"])", all},
      {R"(["b"])", banner_only},
      {R"(["b","i","r","x"])", "invalid length 4"},
      {R"({"banner":"b","banner":"b"})", "duplicate field `banner`"},
      {R"({"banner":false})", "expected a string"},
  });
  check_cases<ConfigureOptions>({
      {"{}", ConfigureOptions{}},
      {"[]", ConfigureOptions{}},
      {R"({"adUnitIds":{}})", ConfigureOptions{AdUnitIds{}}},
      {R"({"adUnitIds":{"banner":"b"}})", ConfigureOptions{banner_only}},
      {R"([["b"]])", ConfigureOptions{banner_only}},
      {R"({"adUnitIds":null})", "invalid type: found null, expected struct AdUnitIds"},
      {R"([null])", "expected struct AdUnitIds"},
      {R"({"adUnitIds":"b"})", "expected struct AdUnitIds"},
      {R"({"adUnitIds":{"banner":"b","banner":"c"}})", "duplicate field `banner`"},
      {R"([{},{}])", "invalid length 2"},
  });
}

// These records need their array form to have exactly as many elements as fields: 1 for
// LoadAdOptions and 3 for ShowBannerOptions. An enumeration is read from its exact-case spelling,
// or from an object of one member whose value is null.
TEST(RecordReader, OptionsWhoseArrayFormIsExact) {
  check_cases<LoadAdOptions>({
      {"{}", LoadAdOptions{}},
      {R"({"adUnitId":"u"})", LoadAdOptions{"u"}},
      {R"({"adUnitId":null})", LoadAdOptions{}},
      {R"([null])", LoadAdOptions{}},
      {R"(["u"])", LoadAdOptions{"u"}},
      {"[]", "invalid length 0, expected struct LoadAdOptions with 1 element"},
      {R"(["u","v"])", "invalid length 2, expected struct LoadAdOptions with 1 element"},
      {"null", "expected struct LoadAdOptions"},
  });
  check_cases<ShowBannerOptions>({
      {"{}", ShowBannerOptions{}},
      {"[null,null,null]", ShowBannerOptions{}},
      {R"(["u","top","largeBanner"])", ShowBannerOptions{"u", BannerPosition::top, BannerSize::large_banner}},
      {R"({"position":"bottom","size":"adaptive"})",
       ShowBannerOptions{std::nullopt, BannerPosition::bottom, BannerSize::adaptive}},
      {R"({"position":{"top":null}})", ShowBannerOptions{std::nullopt, BannerPosition::top, std::nullopt}},
      {R"({"size":{"mediumRectangle":null}})",
       ShowBannerOptions{std::nullopt, std::nullopt, BannerSize::medium_rectangle}},
      {R"({"position":null,"size":null})", ShowBannerOptions{}},
      {"[]", "invalid length 0, expected struct ShowBannerOptions with 3 elements"},
      {R"(["u","top"])", "invalid length 2"},
      {R"({"position":"Top"})", "unknown variant `Top`, expected one of `top`, `bottom`"},
      {R"({"size":"large_banner"})", "unknown variant `large_banner`"},
      {R"({"position":{"Top":null}})", "unknown variant `Top`"},
      {R"({"position":{"top":1}})", "expected null as the value of variant `top`"},
      {R"({"position":{"top":null,"bottom":null}})", "expected enum BannerPosition as an object of one member"},
      {R"({"position":{}})", "expected enum BannerPosition"},
      {R"({"position":["top"]})", "invalid type: found an array, expected enum BannerPosition"},
      {R"({"position":0})", "expected enum BannerPosition"},
  });
  // `position` is required here, so an absent member or a null is refused, unlike the optional
  // fields above.
  check_cases<SetBannerPositionOptions>({
      {R"({"position":"top"})", SetBannerPositionOptions{BannerPosition::top}},
      {R"({"position":"bottom","x":[]})", SetBannerPositionOptions{BannerPosition::bottom}},
      {R"(["bottom"])", SetBannerPositionOptions{BannerPosition::bottom}},
      {"{}", "missing field `position`"},
      {R"({"x":"top"})", "missing field `position`"},
      {R"({"position":null})", "invalid type: found null, expected enum BannerPosition"},
      {"[null]", "expected enum BannerPosition"},
      {"[]", "invalid length 0"},
      {R"({"position":"left"})", "unknown variant `left`"},
      {R"({"position":"top","position":"top"})", "duplicate field `position`"},
  });
}

// Only top-level members count: the nested "options":2 is skipped, and the last of the repeated
// top-level keys wins. The result is the value's token span. A top-level array has no members, so
// the lookup finds nothing.
TEST(RecordReader, MemberValueTakesTheLastOfARepeatedKey) {
  const auto tokens = tokenize(R"({"options":1,"x":{"options":2},"options":{"a":[3]}})");
  ASSERT_TRUE(tokens);
  const auto value = member_value(*tokens, "options");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->size(), 6u);  // { a [ 3 ] }
  EXPECT_EQ(value->front().kind, JsonToken::Kind::begin_object);
  EXPECT_FALSE(member_value(*tokens, "missing"));
  EXPECT_FALSE(member_value(*tokenize("[1]"), "options"));
}

// A skipped value nested 100000 arrays deep must still be read past, and the later debug member
// must still be seen.
TEST(RecordReader, DeepNestingInASkippedValue) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const ReadResult<AdMobConfig> read = read_record_text<AdMobConfig>(R"({"x":)" + deep + R"(,"debug":true})");
  ASSERT_TRUE(std::holds_alternative<AdMobConfig>(read));
  EXPECT_TRUE(std::get<AdMobConfig>(read).debug);
}

}  // namespace
}  // namespace velmora::plinket
