#include "plugins/plinket/initialize.hpp"
#include "plugins/plinket/ad_ids.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::plinket {
namespace {

// App IDs here use a tilde separator; a slash-form id is refused as an App ID further down.
const std::string good_app_id = "ca-app-pub-1234567890123456~1234567890";

// The events sent, as compact JSON text.
struct Events {
  // Guards `sent`, because the concurrency test calls the sink from eight threads at once.
  std::mutex mutex;
  std::vector<std::string> sent;
  // Each sink captures `this`, so the Events object must outlive every call that uses the sink.
  EventSink sink() {
    return [this](std::string_view name, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex);
      sent.push_back(std::string(name) + " " + payload.dump());
    };
  }
};

AdMobConfig with_app_id(std::string id, bool testing = false) {
  AdMobConfig config;
  config.app_id = std::move(id);
  config.is_testing = testing;
  return config;
}

AdMobConfig testing_only() {
  AdMobConfig config;
  config.is_testing = true;
  return config;
}

// Returns a copy of the whole AdState taken inside `with`.
AdState copy(SharedState& state) {
  return state.with([](const AdState& s) { return s; });
}

// A default-configured state has every slot idle and the banner at bottom with adaptive size, and
// reports the default status.
TEST(SharedState, StartsIdleAndUninitialised) {
  SharedState state(AdMobConfig{});
  const AdState s = copy(state);
  EXPECT_FALSE(s.initialized);
  EXPECT_EQ(s.interstitial.state, AdSlotState::idle);
  EXPECT_EQ(s.banner.position, BannerPosition::bottom);
  EXPECT_EQ(s.banner.size, BannerSize::adaptive);
  EXPECT_EQ(
      to_json(status_snapshot(state)).dump(),
      R"({"initialized":false,"platform":"linux","testing":false,"consentStatus":"unknown",)"
      R"("trackingStatus":"notAvailable","interstitialReady":false,"rewardedReady":false,"bannerVisible":false})");
}

TEST(Initialize, TestingModeUsesTheSampleIdAndAnnouncesOnce) {
  SharedState state(AdMobConfig{});
  const Admob backend;
  Events events;
  const auto first = initialize_core(state, backend, testing_only(), events.sink());
  ASSERT_TRUE(std::holds_alternative<InitializeResult>(first));
  EXPECT_EQ(std::get<InitializeResult>(first), (InitializeResult{true, Platform::linux, true}));
  EXPECT_EQ(events.sent, std::vector<std::string>{R"(admob://initialized {"platform":"linux","testing":true})"});

  // A second initialisation changes nothing and sends nothing, whatever its options.
  const auto second = initialize_core(state, backend, with_app_id("garbage"), events.sink());
  EXPECT_EQ(std::get<InitializeResult>(second), (InitializeResult{true, Platform::linux, true}));
  EXPECT_EQ(events.sent.size(), 1u);
  // The stored configuration is still the first one, not the "garbage" App ID of the repeat call.
  EXPECT_EQ(copy(state).config, testing_only());
  EXPECT_TRUE(status_snapshot(state).testing);
}

// Every row starts from a state holding a valid stored App ID and passes options that fail
// validation. The error must be INVALID_CONFIGURATION, and the stored configuration, `initialized`
// and the event list must all be unchanged.
TEST(Initialize, RefusalsLeaveTheStateAsItWas) {
  const AdMobConfig stored = with_app_id(good_app_id);
  struct Row {
    std::optional<AdMobConfig> options;
    std::string message;
  };
  AdMobConfig not_testing;
  not_testing.is_testing = false;
  const std::vector<Row> rows{
      // Given options replace the stored configuration whole, so its appId does not help.
      {not_testing, error_message(app_id_required_error())},
      {with_app_id("ca-app-pub-1234567890123456/1234567890"),
       error_message(invalid_app_id_error("ca-app-pub-1234567890123456/1234567890"))},
      // A given empty id wins over the sample one and fails the shape check.
      {with_app_id("", true), error_message(invalid_app_id_error(""))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    SharedState state(stored);
    Events events;
    const auto outcome = initialize_core(state, Admob{}, row.options, events.sink());
    ASSERT_TRUE(std::holds_alternative<AdError>(outcome));
    EXPECT_EQ(error_code(std::get<AdError>(outcome).kind), "INVALID_CONFIGURATION");
    EXPECT_EQ(error_message(std::get<AdError>(outcome)), row.message);
    const AdState s = copy(state);
    EXPECT_EQ(s.config, stored);
    EXPECT_FALSE(s.initialized);
    EXPECT_TRUE(events.sent.empty());
  }
  // Without options the stored configuration is used.
  SharedState state(stored);
  // With valid stored settings the call succeeds even with nullptr passed as the sink.
  EXPECT_TRUE(std::holds_alternative<InitializeResult>(initialize_core(state, Admob{}, std::nullopt, nullptr)));
}

// Reproduces destroy by hand: it resets both ad slots, marks the banner destroyed and clears
// `initialized`. Re-initialising with no options then reuses the stored configuration and sends a
// second event.
TEST(Initialize, AfterDestroyTheStoredConfigurationServesAgain) {
  SharedState state(AdMobConfig{});
  Events events;
  ASSERT_TRUE(std::holds_alternative<InitializeResult>(
      initialize_core(state, Admob{}, with_app_id(good_app_id, true), events.sink())));
  state.with([](AdState& s) {
    reset_ad_slot(s.interstitial);
    reset_ad_slot(s.rewarded);
    s.banner.state = AdSlotState::destroyed;
    s.initialized = false;
  });
  EXPECT_FALSE(status_snapshot(state).initialized);
  EXPECT_TRUE(status_snapshot(state).testing);  // the stored configuration stays

  const auto again = initialize_core(state, Admob{}, std::nullopt, events.sink());
  EXPECT_EQ(std::get<InitializeResult>(again), (InitializeResult{true, Platform::linux, true}));
  EXPECT_EQ(events.sent.size(), 2u);
  EXPECT_EQ(copy(state).config, with_app_id(good_app_id, true));
}

// Eight threads initialise one state at once, over 20 rounds, to vary the interleavings. Exactly
// one event must be sent. Every thread's answer must carry the testing flag of the stored
// configuration, so either all eight report true or none does.
TEST(Initialize, OfManyAtOnceExactlyOneStoresAndAnnounces) {
  for (int round = 0; round < 20; ++round) {
    SharedState state(AdMobConfig{});
    Events events;
    std::atomic<int> testing_answers = 0;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&, i] {
        // Half of them ask for testing mode; whichever stores first decides for all.
        const auto outcome = initialize_core(state, Admob{}, with_app_id(good_app_id, i % 2 == 0), events.sink());
        if (std::get<InitializeResult>(outcome).testing) ++testing_answers;
      });
    // Clearing the vector destroys the jthreads, which joins them all before the assertions read
    // the results.
    threads.clear();
    ASSERT_EQ(events.sent.size(), 1u);
    const bool stored_testing = copy(state).config.is_testing;
    EXPECT_EQ(testing_answers.load(), stored_testing ? 8 : 0);
    EXPECT_EQ(events.sent[0], std::string(R"(admob://initialized {"platform":"linux","testing":)") +
                                  (stored_testing ? "true}" : "false}"));
  }
}

}  // namespace
}  // namespace velmora::plinket
