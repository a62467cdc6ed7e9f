/*
 * Runs the plugin's command table through a small host-like harness and checks what each call
 * returns and which events it emits. `Plugin` bundles one `SharedState` built from a default
 * `AdMobConfig`, one `Admob` backend and a list of emitted events. Its `call` finds a command by
 * name, runs it with `run_command` and turns the `CommandResult` into one comparable string. The
 * tests cover the table's names and execution modes, the answers of a fresh plugin, option parsing
 * before any command body runs, the initialize/destroy cycle, all-or-nothing storage by
 * `configure`, and state left unchanged by unsupported operations.
 */
#include "plugins/plinket/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora::plinket {
namespace {

// An Ad Unit ID in the slash-separated shape that `configure` accepts.
const std::string good_unit = "ca-app-pub-1234567890123456/1234567890";
// The exact error text that every unsupported ad operation gives on this platform; the tables
// compare whole call results against it.
const std::string unsupported =
    R"(error {"code":"UNSUPPORTED_PLATFORM","message":"this API is not supported on linux"})";

// One plugin as the host holds it, with the events it sent.
struct Plugin {
  // A default configuration has no App ID and no testing flag, so each Plugin starts uninitialised
  // and non-testing.
  SharedState state{AdMobConfig{}};
  Admob backend;
  // Filled by the sink handed to each command, one "event payload" string per emission, in
  // emission order.
  std::vector<std::string> events;

  // What the call gets back: "answer <json>", "error <json>" or "refused <text>".
  std::string call(std::string_view name, std::string_view arguments = "{}") {
    // The lookup compares each `Command::name` to the given name; an unknown name returns "not
    // handled" without running anything.
    const auto found = std::ranges::find(commands, name, &Command::name);
    if (found == commands.end()) return "not handled";
    // A new context is built per call but shares `state` and `backend`, so initialize, configure
    // and destroy carry over to later calls on the same Plugin.
    CommandContext context{state, backend, [this](std::string_view event, const nlohmann::ordered_json& payload) {
                             events.push_back(std::string(event) + " " + payload.dump());
                           }};
    // `run_command` reads the options from `arguments` and then runs the body; its result is an
    // answer, an `AdError` or an `ArgumentError`.
    const CommandResult result = run_command(*found, context, arguments);
    // Answers are dumped compactly from ordered JSON, so key order in the expected strings is
    // significant.
    if (const auto* answer = std::get_if<nlohmann::ordered_json>(&result)) return "answer " + answer->dump();
    // Errors go through the same `serialize_ad_error` used for the wire form, giving
    // `{"code":...,"message":...}`.
    if (const auto* error = std::get_if<AdError>(&result)) return "error " + serialize_ad_error(*error).dump();
    return "refused " + std::get<ArgumentError>(result).message;
  }
};

// Equal sizes, plus each command being found in the map, tie the table to these names and their
// execution modes. Queries run sync and everything that acts runs async.
TEST(Commands, TableOfTwentyTwo) {
  const std::map<std::string_view, Execution> expected{
      {"initialize", Execution::async},
      {"configure", Execution::async},
      {"is_supported", Execution::sync},
      {"get_status", Execution::sync},
      {"request_consent", Execution::async},
      {"get_consent_status", Execution::sync},
      {"request_tracking_authorization", Execution::async},
      {"get_tracking_authorization_status", Execution::sync},
      {"load_interstitial", Execution::async},
      {"show_interstitial", Execution::async},
      {"is_interstitial_ready", Execution::sync},
      {"destroy_interstitial", Execution::async},
      {"load_rewarded", Execution::async},
      {"show_rewarded", Execution::async},
      {"is_rewarded_ready", Execution::sync},
      {"destroy_rewarded", Execution::async},
      {"show_banner", Execution::async},
      {"hide_banner", Execution::async},
      {"is_banner_visible", Execution::sync},
      {"set_banner_position", Execution::async},
      {"destroy_banner", Execution::async},
      {"destroy", Execution::async},
  };
  ASSERT_EQ(commands.size(), expected.size());
  for (const Command& command : commands) {
    SCOPED_TRACE(std::string(command.name));
    ASSERT_TRUE(expected.contains(command.name));
    EXPECT_EQ(command.execution, expected.at(command.name));
    // The bounds match the shortest name, "destroy" with 7 characters, and the longest,
    // "get_tracking_authorization_status" with 33.
    EXPECT_GE(command.name.size(), 7u);
    EXPECT_LE(command.name.size(), 33u);
  }
}

// Each command runs once on its own fresh plugin with arguments "{}". Queries answer their
// defaults and ad operations give the unsupported-platform error. initialize fails because the
// default configuration has neither an App ID nor testing mode, and configure and
// set_banner_position are refused because their options are required. No command emits an event
// here.
TEST(Commands, AnswersOfAFreshPlugin) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"is_supported", "answer false"},
      {"get_status",
       R"(answer {"initialized":false,"platform":"linux","testing":false,"consentStatus":"unknown",)"
       R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})"},
      {"get_consent_status", R"(answer {"status":"unknown"})"},
      {"get_tracking_authorization_status", R"(answer {"status":"notAvailable"})"},
      {"request_tracking_authorization", R"(answer {"status":"notAvailable"})"},
      {"is_interstitial_ready", "answer false"},
      {"is_rewarded_ready", "answer false"},
      {"is_banner_visible", "answer false"},
      {"destroy", "answer null"},
      {"request_consent", unsupported},
      {"load_interstitial", unsupported},
      {"show_interstitial", unsupported},
      {"destroy_interstitial", unsupported},
      {"load_rewarded", unsupported},
      {"show_rewarded", unsupported},
      {"destroy_rewarded", unsupported},
      {"show_banner", unsupported},
      {"hide_banner", unsupported},
      {"destroy_banner", unsupported},
      {"initialize",
       R"(error {"code":"INVALID_CONFIGURATION","message":"invalid configuration: an AdMob App ID is required: )"
       R"(set `appId` or the per-platform `androidAppId`/`iosAppId` in `AdMob.initialize()` (or in the )"
       R"x(`plugins > plinket` section of config/app_config.cpp)"})x"},
      {"configure", "refused invalid argument `options` of command `configure`: it is missing"},
      {"set_banner_position", "refused invalid argument `options` of command `set_banner_position`: it is missing"},
  };
  // The row list must be as long as the command table, so adding a command without a row fails
  // here.
  ASSERT_EQ(rows.size(), commands.size());
  for (const auto& [name, expected] : rows) {
    SCOPED_TRACE(name);
    // A new Plugin per row keeps one command's effects from reaching the next row.
    Plugin plugin;
    EXPECT_EQ(plugin.call(name), expected);
    EXPECT_TRUE(plugin.events.empty());
  }
}

// A parse failure gives "refused" with the reader's message before the body runs. Well-formed
// options let the body run and reach the unsupported-platform error. A null `options` is accepted
// where options are optional (show_banner, initialize) but is a type error for configure and
// set_banner_position.
TEST(Commands, OptionsAreReadBeforeTheBodyRuns) {
  const std::vector<std::tuple<std::string, std::string, std::string>> rows{
      {"show_banner", R"({"options":null})", unsupported},
      {"show_banner", R"({"options":{"position":"top","size":"banner"}})", unsupported},
      {"show_banner", R"({"options":[]})",
       "refused invalid argument `options` of command `show_banner`: invalid length 0, expected struct "
       "ShowBannerOptions with 3 elements"},
      {"load_rewarded", R"({"options":{"adUnitId":7}})",
       "refused invalid argument `options` of command `load_rewarded`: invalid type: found a number, expected a "
       "string"},
      {"load_interstitial", R"({"options":{"adUnitId":"x","adUnitId":"x"}})",
       "refused invalid argument `options` of command `load_interstitial`: duplicate field `adUnitId`"},
      {"set_banner_position", R"({"options":{"position":"top"}})", unsupported},
      {"set_banner_position", R"({"options":{"position":"left"}})",
       "refused invalid argument `options` of command `set_banner_position`: unknown variant `left`, expected one "
       "of `top`, `bottom`"},
      {"set_banner_position", R"({"options":null})",
       "refused invalid argument `options` of command `set_banner_position`: invalid type: found null, expected "
       "struct SetBannerPositionOptions"},
      {"configure", R"({"options":null})",
       "refused invalid argument `options` of command `configure`: invalid type: found null, expected struct "
       "ConfigureOptions"},
      {"initialize", R"({"options":{"isTesting":true,"isTesting":true}})",
       "refused invalid argument `options` of command `initialize`: duplicate field `isTesting`"},
      {"initialize", R"({"options":"x"})",
       "refused invalid argument `options` of command `initialize`: invalid type: found the string \"x\", expected "
       "struct AdMobConfig"},
      // Other arguments are ignored, and so are the options of commands that take none.
      {"get_status", R"({"options":{"x":1},"extra":[1,2]})",
       R"(answer {"initialized":false,"platform":"linux","testing":false,"consentStatus":"unknown",)"
       R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})"},
      {"hide_banner", R"({"options":"nonsense"})", unsupported},
      {"is_supported", R"([1,2])", "answer false"},
  };
  for (const auto& [name, arguments, expected] : rows) {
    SCOPED_TRACE(name + " " + arguments);
    Plugin plugin;
    // Each row gets a fresh plugin, so rows do not depend on one another.
    EXPECT_EQ(plugin.call(name, arguments), expected);
  }
}

TEST(Commands, InitializeThenDestroy) {
  Plugin plugin;
  EXPECT_EQ(plugin.call("initialize", R"({"options":{"isTesting":true}})"),
            R"(answer {"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(plugin.events, std::vector<std::string>{R"(admob://initialized {"platform":"linux","testing":true})"});
  EXPECT_EQ(plugin.call("initialize", R"({"options":{"appId":"nonsense"}})"),
            R"(answer {"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(plugin.events.size(), 1u);

  // destroy clears `initialized` but keeps the stored configuration, which is why get_status still
  // reports testing true.
  EXPECT_EQ(plugin.call("destroy"), "answer null");
  EXPECT_EQ(
      plugin.call("get_status"),
      R"(answer {"initialized":false,"platform":"linux","testing":true,"consentStatus":"unknown",)"
      R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})");
  // After destroy every readiness and visibility query answers false.
  for (const char* query : {"is_interstitial_ready", "is_rewarded_ready", "is_banner_visible"})
    EXPECT_EQ(plugin.call(query), "answer false") << query;
  // A copy of AdState taken inside `with` lets the test read the slot states directly.
  const AdState s = plugin.state.with([](const AdState& state) { return state; });
  EXPECT_EQ(s.interstitial.state, AdSlotState::destroyed);
  EXPECT_EQ(s.banner.state, AdSlotState::destroyed);
  // The banner position keeps its default, bottom, through destroy.
  EXPECT_EQ(s.banner.position, BannerPosition::bottom);

  // Initialised again from the stored configuration, and announced again.
  EXPECT_EQ(plugin.call("initialize", R"({"options":null})"),
            R"(answer {"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(plugin.events.size(), 2u);
}

// configure validates every given id before storing any, so one bad id leaves `ad_unit_ids`
// untouched. The message names the first invalid id in banner, interstitial, rewarded order. Here
// the interstitial `ca-app-pub-1~2` is reported even though the rewarded id is also bad.
TEST(Commands, ConfigureStoresAllGivenIdsOrNone) {
  Plugin plugin;
  // Reads a copy of the stored ids through `state.with`, so each check sees the state after the
  // preceding call.
  auto stored = [&] { return plugin.state.with([](const AdState& s) { return s.ad_unit_ids; }); };
  const std::string bad = R"({"options":{"adUnitIds":{"banner":")" + good_unit +
                          R"(","interstitial":"ca-app-pub-1~2","rewarded":"also bad"}}})";
  EXPECT_EQ(
      plugin.call("configure", bad),
      R"(error {"code":"INVALID_CONFIGURATION","message":"invalid configuration: `ca-app-pub-1~2` is not a )"
      R"(valid Ad Unit ID; expected the `ca-app-pub-<publisher id>/<ad unit id>` shape from the AdMob console"})");
  EXPECT_EQ(stored(), AdUnitIds{});
  // The last id is checked as well as the first two.
  const std::string bad_rewarded = R"({"options":{"adUnitIds":{"banner":")" + good_unit + R"(","interstitial":")" +
                                   good_unit + R"(","rewarded":"ca-app-pub-1/"}}})";
  EXPECT_EQ(
      plugin.call("configure", bad_rewarded),
      R"(error {"code":"INVALID_CONFIGURATION","message":"invalid configuration: `ca-app-pub-1/` is not a )"
      R"(valid Ad Unit ID; expected the `ca-app-pub-<publisher id>/<ad unit id>` shape from the AdMob console"})");
  EXPECT_EQ(stored(), AdUnitIds{});

  // Empty options and an empty adUnitIds object are both accepted and leave the stored ids as they
  // were.
  EXPECT_EQ(plugin.call("configure", R"({"options":{}})"), "answer null");
  EXPECT_EQ(plugin.call("configure", R"({"options":{"adUnitIds":{}}})"), "answer null");
  EXPECT_EQ(stored(), AdUnitIds{});

  EXPECT_EQ(plugin.call("configure", R"({"options":{"adUnitIds":{"banner":")" + good_unit + R"("}}})"), "answer null");
  // A banner-only configure sets just the banner.
  EXPECT_EQ(stored().banner, good_unit);
  const std::string other = "ca-app-pub-9999999999999999/9999999999";
  // In array form the inner array lists banner then interstitial. "x" as the banner fails
  // validation, so nothing from this call is stored.
  EXPECT_EQ(plugin.call("configure", R"({"options":[["x", ")" + other + R"("]]})"),
            R"(error {"code":"INVALID_CONFIGURATION","message":"invalid configuration: `x` is not a valid Ad Unit )"
            R"(ID; expected the `ca-app-pub-<publisher id>/<ad unit id>` shape from the AdMob console"})");
  // A null banner leaves the stored banner alone while the interstitial is set, so absent ids keep
  // their earlier values: banner kept, interstitial `other`, rewarded still nullopt.
  EXPECT_EQ(plugin.call("configure", R"({"options":[[null, ")" + other + R"("]]})"), "answer null");
  EXPECT_EQ(stored(), (AdUnitIds{good_unit, other, std::nullopt}));
  // The plugin need not be initialised for any of this.
  EXPECT_FALSE(status_snapshot(plugin.state).initialized);
}

// On an initialised testing plugin, this runs every command except initialize, configure and
// destroy, passing options that parse for set_banner_position. The status snapshot must compare
// equal afterwards, so a failing operation must not touch statuses or ready and visible flags.
TEST(Commands, UnsupportedOperationsLeaveTheStateAlone) {
  Plugin plugin;
  plugin.call("initialize", R"({"options":{"isTesting":true}})");
  const AdStatus before = status_snapshot(plugin.state);
  for (const Command& command : commands) {
    // Each of these three changes the stored state when it succeeds, so each is left out of the
    // comparison.
    if (command.name == "initialize" || command.name == "configure" || command.name == "destroy") continue;
    plugin.call(command.name, R"({"options":{"position":"top"}})");
  }
  EXPECT_EQ(status_snapshot(plugin.state), before);
}

}  // namespace
}  // namespace velmora::plinket
