/*
 * Drives the plugin through the host framework using FakeApp, which queues spawned tasks until
 * `run_tasks` and records emitted events. The fixture's `call` builds an Invocation whose
 * Responder collects replies, dispatches it, runs the queued tasks, drains the default GLib main
 * context and expects exactly one reply. The tests cover setup from a configuration section, reuse
 * of state across setups, replies through the framework, which commands run inline and which as
 * tasks, and exact name matching.
 */
#include "plugins/plinket/plugin.hpp"

#include "host/framework/app.hpp"
#include "plugins/plinket/desktop.hpp"
#include "plugins/plinket/state.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using plinket::SharedState;

// An application without windows: tasks wait until the test runs them, events are recorded.
class FakeApp final : public App {
 public:
  FakeApp() : App({}) {}
  // Records the event and reports it as delivered.
  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    events.push_back(std::string(event) + " " + payload.dump());
    return true;
  }
  bool request_exit(int) override { return false; }
  // Any exit that reaches this fake aborts the test process.
  [[noreturn]] void exit_now(int) override { std::abort(); }
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  GtkWindow* window(std::string_view) const override { return nullptr; }

  // Indexing re-reads `size()` on each pass, so tasks spawned while running also run before the
  // list is cleared.
  void run_tasks() {
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i]();
    tasks.clear();
  }

  std::vector<std::function<void()>> tasks;
  std::vector<std::string> events;
};

class PlinketPluginTest : public ::testing::Test {
 protected:
  // The test thread acquires the default main context, which `call` drains after running tasks.
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  // Sends one call as the framework does; "unhandled" when the plugin does not take the name.
  std::string call(Plugin& plugin, std::string_view command, std::string arguments = "{}") {
    std::vector<Reply> replies;
    // Every reply is kept, so the count check below catches a responder called zero times or more
    // than once.
    Invocation invocation{app, InvokeRequest{}, Responder([&](Reply reply) { replies.push_back(std::move(reply)); })};
    invocation.request.command = std::string(command);
    invocation.request.arguments.text = std::move(arguments);
    // dispatch returns false for any name the plugin does not take, and nothing runs.
    if (!plugin.dispatch(command, std::move(invocation))) return "unhandled";
    app.run_tasks();
    // Iterates without blocking until no source is ready, so work queued on the default context
    // has run before the replies are counted.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (replies.size() != 1) return "answered " + std::to_string(replies.size()) + " times";
    // An ok reply holds the answer. A rejected one holds the serialized error, or for argument
    // refusals the message as a JSON string.
    return (replies[0].ok ? "ok " : "rejected ") + replies[0].value.dump();
  }

  bool initialized() {
    return app.state<SharedState>()->with([](const plinket::AdState& s) { return s.initialized; });
  }

  FakeApp app;
};

// Each row gets a fresh app. setup always installs SharedState and Admob. A readable section with
// initializeOnStartup queues one task, which initialises from that section. A null, absent or
// unreadable section queues nothing.
TEST_F(PlinketPluginTest, SetupReadsTheSectionAndMayInitialiseAtOnce) {
  struct Row {
    std::optional<std::string> section;
    bool task;
    bool initialized;
    std::vector<std::string> events;
  };
  const std::vector<Row> rows{
      {std::nullopt, false, false, {}},  // no section at all: the defaults, no task
      {"null", false, false, {}},
      {R"({"initializeOnStartup":true,"isTesting":true})",
       true,
       true,
       {R"(admob://initialized {"platform":"linux","testing":true})"}},
      // No App ID and not testing: the task fails silently.
      {R"({"initializeOnStartup":true})", true, false, {}},
      // A repeated key makes the whole section unreadable, so nothing starts.
      {R"({"initializeOnStartup":true,"isTesting":true,"isTesting":true})", false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.section.value_or("(none)"));
    FakeApp fresh;
    // The section text is optional; nullopt means the configuration has no section for this
    // plugin.
    auto plugin = make_plinket_plugin(row.section);
    plugin->setup(fresh);
    ASSERT_TRUE(fresh.state<SharedState>());
    ASSERT_TRUE(fresh.state<plinket::Admob>());
    EXPECT_EQ(fresh.tasks.size(), row.task ? 1u : 0u);
    fresh.run_tasks();
    EXPECT_EQ(fresh.state<SharedState>()->with([](const plinket::AdState& s) { return s.initialized; }),
              row.initialized);
    EXPECT_EQ(fresh.events, row.events);
  }
}

// A second setup on the same app keeps the existing SharedState instance, so the second plugin's
// default configuration does not replace the stored testing flag.
TEST_F(PlinketPluginTest, ASecondSetupKeepsTheFirstState) {
  make_plinket_plugin(R"({"isTesting":true})")->setup(app);
  const auto first = app.state<SharedState>();
  make_plinket_plugin()->setup(app);
  EXPECT_EQ(app.state<SharedState>(), first);
  EXPECT_TRUE(first->with([](const plinket::AdState& s) { return s.config.is_testing; }));
}

TEST_F(PlinketPluginTest, AnswersThroughTheFramework) {
  auto plugin = make_plinket_plugin();
  plugin->setup(app);
  EXPECT_EQ(call(*plugin, "is_supported"), "ok false");
  EXPECT_EQ(call(*plugin, "get_consent_status"), R"(ok {"status":"unknown"})");
  EXPECT_EQ(call(*plugin, "show_banner"),
            R"(rejected {"code":"UNSUPPORTED_PLATFORM","message":"this API is not supported on linux"})");
  EXPECT_EQ(call(*plugin, "configure", R"({"options":{"adUnitIds":{"banner":"x","banner":"y"}}})"),
            R"(rejected "invalid argument `options` of command `configure`: duplicate field `banner`")");
  EXPECT_EQ(call(*plugin, "initialize", R"({"options":{"isTesting":true}})"),
            R"(ok {"initialized":true,"platform":"linux","testing":true})");
  EXPECT_EQ(app.events, std::vector<std::string>{R"(admob://initialized {"platform":"linux","testing":true})"});
  EXPECT_TRUE(initialized());
  EXPECT_EQ(call(*plugin, "destroy"), "ok null");
  EXPECT_FALSE(initialized());
}

// Sync commands reply inline without spawning a task, and async ones queue exactly one task. The
// tasks are cleared without running, so their responders never fire, and the final drain empties
// any pending GLib sources.
TEST_F(PlinketPluginTest, RunsQueriesAtOnceAndAdOperationsAsTasks) {
  auto plugin = make_plinket_plugin();
  plugin->setup(app);
  for (const char* name : {"get_status", "is_banner_visible", "get_tracking_authorization_status"}) {
    Invocation invocation{app, InvokeRequest{}, Responder([](Reply) {})};
    ASSERT_TRUE(plugin->dispatch(name, std::move(invocation)));
    EXPECT_TRUE(app.tasks.empty()) << name;
  }
  for (const char* name : {"initialize", "destroy", "hide_banner", "request_tracking_authorization"}) {
    Invocation invocation{app, InvokeRequest{}, Responder([](Reply) {})};
    ASSERT_TRUE(plugin->dispatch(name, std::move(invocation)));
    EXPECT_EQ(app.tasks.size(), 1u) << name;
    app.tasks.clear();
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Matching is exact and case-sensitive. Near misses, names that do not belong to this plugin and
// the empty name all fall through.
TEST_F(PlinketPluginTest, TakesExactlyItsOwnNames) {
  auto plugin = make_plinket_plugin();
  plugin->setup(app);
  for (const char* name : {"Destroy", "destroy ", "destroyx", "destro", "register_listener", "remove_listener", ""})
    EXPECT_EQ(call(*plugin, name), "unhandled") << name;
}

}  // namespace
}  // namespace velmora
