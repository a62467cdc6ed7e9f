/*
 * Tests the Dispatcher with one RecordingPlugin named "window" and a FakeApp. The fixture's make
 * builds a dispatcher from that plugin, an access check and an optional application handler. call
 * builds an Invocation whose responder appends each Reply to `replies`, while `ran` records which
 * command bodies actually ran. The tests check per-request access by window and origin, refusal at
 * routing before any body is read, exceptions turned into refusals, application commands nobody
 * takes, and opening a streamed command's target only through open_body.
 */
#include "host/framework/dispatcher.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework_settings.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

// spawn only queues tasks, so a test decides when an asynchronous command runs.
class FakeApp final : public App {
 public:
  FakeApp() : App({}) {}
  bool emit(std::string_view, const nlohmann::ordered_json&) override { return true; }
  bool request_exit(int) override { return true; }
  [[noreturn]] void exit_now(int) override { std::abort(); }
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  GtkWindow* window(std::string_view) const override { return nullptr; }

  std::vector<std::function<void()>> tasks;
};

// A plugin named after the framework's window plugin, whose commands record that they ran.
class RecordingPlugin final : public Plugin {
 public:
  explicit RecordingPlugin(std::vector<std::string>& ran) : Plugin("window") {
    add_command("set_fullscreen", [&ran](Invocation& call) {
      ran.push_back("set_fullscreen");
      call.responder.resolve(nullptr);
    });
    // Throws at once, so its refusal comes back during dispatch.
    add_command("throws", [](Invocation&) -> void { throw std::runtime_error("the folder is a loop of links"); });
    // Throws only when its queued task is run.
    add_async_command("throws_later", [](Invocation&) -> void { throw std::runtime_error("disk gone"); });
    // Records whether its target was opened, then refuses with a string instead of a target.
    add_streamed_command("stream", [&ran](Invocation&) -> std::variant<BodyTarget, std::string> {
      ran.push_back("opened stream");
      return std::string("refused by the command");
    });
  }
};

constexpr std::string_view own_origin = "velmora://localhost";

class DispatcherTest : public ::testing::Test {
 protected:
  Dispatcher make(AccessCheck check, InvokeHandler handler = {}) {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<RecordingPlugin>(ran));
    // The last callback answers any call that reaches it with "events".
    return Dispatcher(std::move(plugins), std::move(handler), std::move(check), std::string(own_origin),
                      [this](Invocation& call) { call.responder.resolve("events"); });
  }

  Invocation call(std::string command, std::string label = "main", std::string origin = std::string(own_origin)) {
    InvokeRequest request{.command = std::move(command),
                          .arguments = {},
                          .headers = {},
                          .window_label = label,
                          .webview_label = label,
                          .origin = origin,
                          .page_url = origin + "/index.html"};
    return Invocation{app, std::move(request), Responder([this](Reply reply) { replies.push_back(std::move(reply)); })};
  }

  // Returning no message lets every command through.
  static std::optional<std::string> allow_all(std::string_view, const CallSource&) { return std::nullopt; }

  FakeApp app;
  std::vector<std::string> ran;
  std::vector<Reply> replies;
};

// The program's own access check, as the running program assembles it.
AccessCheck program_check() {
  // Built once for all tests, from an empty asset table.
  static const auto context = std::make_shared<const AppContext>(build_app_context(AssetTable({}, {}, {})));
  return app_settings(context).check_access;
}

TEST_F(DispatcherTest, ChecksEachRequestWithItsOwnWindowAndOrigin) {
  // Only the first call passes: the window "second", a foreign https origin, and an origin that
  // merely begins with the app's own origin are each refused.
  Dispatcher dispatcher = make(program_check());
  dispatcher.dispatch(call("plugin:window|set_fullscreen"));
  dispatcher.dispatch(call("plugin:window|set_fullscreen", "second"));
  dispatcher.dispatch(call("plugin:window|set_fullscreen", "main", "https://velmora.kestrune.com"));
  dispatcher.dispatch(call("plugin:window|set_fullscreen", "main", "velmora://localhost.example"));
  EXPECT_EQ(ran, std::vector<std::string>{"set_fullscreen"});
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_TRUE(replies[0].ok);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(replies[i].ok) << i;
    EXPECT_EQ(replies[i].value, "Command plugin:window|set_fullscreen not allowed by ACL") << i;
  }
}

TEST_F(DispatcherTest, RoutesBeforeAnyBodyIsRead) {
  Dispatcher dispatcher = make(program_check());
  const struct {
    std::string command;
    std::string refusal;
  } refused[] = {
      {"plugin:fs|read_file", "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:window|title", "Command title not found"},
  };
  // Each is refused at routing: fs by the ACL, tray as an unknown plugin, and title as an unknown
  // command; that last message leaves out the plugin prefix.
  for (const auto& c : refused) {
    const auto routed = dispatcher.route(call(c.command).request);
    ASSERT_TRUE(std::holds_alternative<std::string>(routed)) << c.command;
    EXPECT_EQ(std::get<std::string>(routed), c.refusal);
  }
  // A command without the plugin: prefix routes to the application.
  const auto application = dispatcher.route(call("quit").request);
  ASSERT_TRUE(std::holds_alternative<Route>(application));
  EXPECT_EQ(std::get<Route>(application).target, Route::Target::application);
  // Channel data routes even from another window with the origin "null".
  const auto channel = dispatcher.route(call("plugin:__host|fetch_channel_data", "other", "null").request);
  ASSERT_TRUE(std::holds_alternative<Route>(channel));
  EXPECT_EQ(std::get<Route>(channel).target, Route::Target::channel_data);
}

TEST_F(DispatcherTest, TurnsACommandsExceptionIntoTheRefusalOfItsRequest) {
  Dispatcher dispatcher = make(allow_all, [](Invocation&) -> bool { throw std::runtime_error("handler broke"); });
  dispatcher.dispatch(call("plugin:window|throws"));
  dispatcher.dispatch(call("plugin:window|throws_later"));
  dispatcher.dispatch(call("quit"));
  // Only throws_later was queued. Running it adds the third reply, after the synchronous refusals
  // from throws and from the handler.
  ASSERT_EQ(app.tasks.size(), 1u);
  app.tasks.front()();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].value, "the folder is a loop of links");
  EXPECT_EQ(replies[1].value, "handler broke");
  EXPECT_EQ(replies[2].value, "disk gone");
  for (const Reply& reply : replies) EXPECT_FALSE(reply.ok);
}

TEST_F(DispatcherTest, AnApplicationCommandNobodyTakesIsNotFound) {
  Dispatcher dispatcher = make(allow_all, [](Invocation& call) { return call.request.command == "quit"; });
  // The handler matches case-sensitively, so "Quit" returns false and comes back as not found.
  dispatcher.dispatch(call("Quit"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].value, "Command Quit not found");
  EXPECT_FALSE(replies[0].ok);
}

TEST_F(DispatcherTest, WithoutAnApplicationHandlerEveryApplicationCommandIsNotFound) {
  Dispatcher dispatcher = make(allow_all);
  dispatcher.dispatch(call("quit"));
  dispatcher.dispatch(call("x"));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].value, "Command quit not found");
  EXPECT_EQ(replies[1].value, "Command x not found");
  for (const Reply& reply : replies) EXPECT_FALSE(reply.ok);
}

TEST_F(DispatcherTest, OpensAStreamedCommandsTargetOnlyWhenAsked) {
  Dispatcher dispatcher = make(allow_all);
  Invocation request = call("plugin:window|stream");
  const auto routed = dispatcher.route(request.request);
  ASSERT_TRUE(std::holds_alternative<Route>(routed));
  const Route route = std::get<Route>(routed);
  // Routing marks the command as streamed but does not run it; only open_body calls the command.
  EXPECT_TRUE(route.streamed());
  EXPECT_TRUE(ran.empty());
  const auto opened = dispatcher.open_body(route, request);
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(std::get<std::string>(opened), "refused by the command");
  EXPECT_EQ(ran, std::vector<std::string>{"opened stream"});
}

}  // namespace
}  // namespace velmora
