/*
 * Registers the plinket plugin with the host. Each entry of the command table becomes a
 * synchronous or asynchronous host command, whose call runs against the managed SharedState and
 * Admob and is answered through the responder. Setup reads the configuration, from the given text
 * or else from the application's `plinket` section. It then manages both states and, when the
 * configuration asks for it, spawns an initialisation at start-up. run_call turns the three
 * CommandResult kinds into a resolved value, a serialised AdError, or the ArgumentError's text.
 */
#include "plugins/plinket/plugin.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "plugins/plinket/commands.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

using namespace plinket;

// The host's event bus.
EventSink event_bus(App& app) {
  // The sink keeps a reference to app, so it must not be used after the application is gone.
  return [&app](std::string_view name, const nlohmann::ordered_json& payload) { app.emit(name, payload); };
}

// The section as compact JSON text; "null" when there is none or it cannot be written.
std::string section_text(const App& app) {
  // Without an AppContext or a `plinket` entry, the text "null" reaches read_config_text, which
  // gives the default configuration.
  const auto context = app.state<AppContext>();
  if (!context) return "null";
  const nlohmann::json& plugins = context->config.plugins;
  const auto section = plugins.find("plinket");
  if (section == plugins.end()) return "null";
  try {
    // dump throws on strings that are not valid UTF-8. That case also falls back to "null".
    return section->dump();
  } catch (const nlohmann::json::exception&) {
    return "null";
  }
}

void run_call(const plinket::Command& command, Invocation& call) {
  const auto state = call.app.state<SharedState>();
  const auto backend = call.app.state<Admob>();
  // A call that arrives before setup has managed both states is refused with plain text, not an
  // AdError.
  if (!state || !backend) {
    call.responder.reject("the plinket plugin's state is not managed");
    return;
  }
  CommandContext context{*state, *backend, event_bus(call.app)};
  CommandResult result = run_command(command, context, call.request.arguments.text);
  if (auto* answer = std::get_if<nlohmann::ordered_json>(&result))
    call.responder.resolve(std::move(*answer));
  else if (const auto* error = std::get_if<AdError>(&result))
    call.responder.reject(serialize_ad_error(*error));
  else
    call.responder.reject(std::get<ArgumentError>(result).message);
}

class PlinketPlugin final : public Plugin {
 public:
  explicit PlinketPlugin(std::optional<std::string> configuration)
      : Plugin("plinket"), configuration_(std::move(configuration)) {
    for (const plinket::Command& command : commands) {
      // command refers into the static table, so the capture stays valid for as long as the plugin
      // runs.
      auto run = [&command](Invocation& call) { run_call(command, call); };
      if (command.execution == Execution::sync)
        add_command(std::string(command.name), run);
      else
        add_async_command(std::string(command.name), run);
    }
  }

  // Never fails: a section that does not read gives the default configuration, silently.
  void setup(App& app) override {
    AdMobConfig config = read_config_text(configuration_ ? *configuration_ : section_text(app));
    const bool initialize_now = config.initialize_on_startup;
    app.manage(std::make_shared<Admob>());
    app.manage(std::make_shared<SharedState>(std::move(config)));
    // The task captures app by reference and looks up both states itself.
    if (initialize_now) app.spawn([&app] { startup_initialize(app); });
  }

 private:
  // The result, success or error, is dropped: a failed start leaves the plugin uninitialised.
  static void startup_initialize(App& app) {
    const auto state = app.state<SharedState>();
    const auto backend = app.state<Admob>();
    if (!state || !backend) {
      // Setup registers both before it starts this task.
      std::fputs("plinket: the start-up initialisation found no SharedState\n", stderr);
      std::abort();
    }
    initialize_core(*state, *backend, std::nullopt, event_bus(app));
  }

  std::optional<std::string> configuration_;
};

}  // namespace

std::unique_ptr<Plugin> make_plinket_plugin(std::optional<std::string> configuration) {
  return std::make_unique<PlinketPlugin>(std::move(configuration));
}

}  // namespace velmora
