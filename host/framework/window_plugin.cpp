#include "host/framework/window_plugin.hpp"

#include "host/framework/app.hpp"

namespace velmora {
namespace {

class WindowPlugin final : public Plugin {
 public:
  WindowPlugin() : Plugin("window") { add_command("set_fullscreen", set_fullscreen); }

 private:
  static void set_fullscreen(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    if (!args.is_object() || !args.value("label", nlohmann::json()).is_string() ||
        !args.value("value", nlohmann::json()).is_boolean()) {
      call.responder.reject("set_fullscreen takes a window label and a boolean value");
      return;
    }
    const std::string label = args["label"].get<std::string>();
    GtkWindow* window = call.app.window(label);
    if (!window) {
      call.responder.reject("window not found: " + label);
      return;
    }
    if (args["value"].get<bool>())
      gtk_window_fullscreen(window);
    else
      gtk_window_unfullscreen(window);
    call.responder.resolve(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }

}  // namespace velmora
