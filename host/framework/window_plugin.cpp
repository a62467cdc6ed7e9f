#include "host/framework/window_plugin.hpp"

#include "host/framework/app.hpp"
#include "host/framework/command_arguments.hpp"

namespace velmora {
namespace {

class WindowPlugin final : public Plugin {
 public:
  WindowPlugin() : Plugin("window") { add_command("set_fullscreen", set_fullscreen); }

 private:
  static void set_fullscreen(Invocation& call) {
    const auto read = read_fullscreen_arguments(call.request.arguments.json);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
      call.responder.reject(*refusal);
      return;
    }
    const FullscreenArguments& arguments = std::get<FullscreenArguments>(read);
    GtkWindow* window = call.app.window(arguments.label);
    if (!window) {
      call.responder.reject("window not found: " + arguments.label);
      return;
    }
    if (arguments.value)
      gtk_window_fullscreen(window);
    else
      gtk_window_unfullscreen(window);
    call.responder.resolve(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }

}  // namespace velmora
