#include "host/framework/event_plugin.hpp"

#include "host/framework/app.hpp"

namespace velmora {
namespace {

class EventPlugin final : public Plugin {
 public:
  EventPlugin() : Plugin("event") { add_command("emit", emit); }

 private:
  static void emit(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    if (!args.is_object() || !args.value("event", nlohmann::json()).is_string()) {
      call.responder.reject("emit takes an event name and an optional payload");
      return;
    }
    call.app.emit(args["event"].get<std::string>(), args.value("payload", nlohmann::json()));
    call.responder.resolve(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin() { return std::make_unique<EventPlugin>(); }

}  // namespace velmora
