/*
 * Provides the plugin named "event", whose one command, emit, reads the event name and payload and
 * passes them to the app's emit. It resolves with null, or rejects when the arguments are
 * malformed or the app reports the event dropped.
 */
#include "host/framework/event_plugin.hpp"

#include "host/framework/app.hpp"
#include "host/framework/command_arguments.hpp"

namespace velmora {
namespace {

class EventPlugin final : public Plugin {
 public:
  EventPlugin() : Plugin("event") { add_command("emit", emit); }

 private:
  static void emit(Invocation& call) {
    auto read = read_emit_arguments(call.request.arguments.json);
    if (auto* refusal = std::get_if<std::string>(&read)) {
      call.responder.reject(std::move(*refusal));
      return;
    }
    const EmitArguments& arguments = std::get<EmitArguments>(read);
    if (call.app.emit(arguments.event, arguments.payload))
      call.responder.resolve(nullptr);
    else
      call.responder.reject("the event " + arguments.event +
                            " was dropped: a page has not fetched the events before it");
  }
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin() { return std::make_unique<EventPlugin>(); }

}  // namespace velmora
