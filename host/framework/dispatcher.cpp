/*
 * Decides where each IPC request goes and runs it there: the bridge's event fetch, the
 * application's handler, or a plugin command that passed the access check. route() looks only at
 * the command and the sender, so callers can refuse a request before reading its body. run()
 * executes a routed request, open_body() gets a streamed route's body target, and dispatch() joins
 * route() and run().
 */
#include "host/framework/dispatcher.hpp"

#include "host/framework/ipc_protocol.hpp"

#include <exception>

namespace velmora {

Dispatcher::Dispatcher(std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler, AccessCheck check,
                       std::string own_origin, ChannelData channel_data)
    : plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      check_(std::move(check)),
      own_origin_(std::move(own_origin)),
      channel_data_(std::move(channel_data)) {}

std::variant<Route, std::string> Dispatcher::route(const InvokeRequest& request) const {
  const std::string& command = request.command;
  if (command == ipc::channel_command) return Route{Route::Target::channel_data};
  if (!command.starts_with(ipc::plugin_prefix)) return Route{Route::Target::application};
  // Only plugin commands face the access check, since the two returns above skip it. own_origin is
  // true only when the request's origin equals own_origin_ exactly.
  if (auto refusal = check_(command, {.window_label = request.window_label,
                                      .webview_label = request.webview_label,
                                      .own_origin = request.origin == own_origin_,
                                      .page_url = request.page_url}))
    return std::move(*refusal);
  // The text after the prefix splits at the first '|': for example "event|emit" gives plugin
  // "event" and command "emit". With no '|' the command name is empty.
  const std::string_view rest = std::string_view(command).substr(ipc::plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  const std::string_view plugin_name = rest.substr(0, bar);
  const std::string_view command_name = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  for (const auto& plugin : plugins_) {
    if (plugin->name() != plugin_name) continue;
    if (const Plugin::Entry* entry = plugin->command(command_name)) return Route{Route::Target::plugin, entry};
    // The first plugin with a matching name decides the route: if it lacks the command, the
    // request is refused without looking at later plugins.
    return "Command " + std::string(command_name) + " not found";
  }
  return "plugin " + std::string(plugin_name) + " not found";
}

void Dispatcher::run(const Route& route, Invocation&& invocation) {
  // A copy that shares the answered state with the invocation's responder, so refusals below still
  // reach the same request.
  const Responder responder = invocation.responder;
  switch (route.target) {
    case Route::Target::channel_data:
      refusing_exceptions(responder, [&] { channel_data_(invocation); });
      return;
    case Route::Target::application:
      refusing_exceptions(responder, [&] {
        // A missing handler, or one that returns false, answers with "not found".
        if (!handler_ || !handler_(invocation))
          responder.reject("Command " + invocation.request.command + " not found");
      });
      return;
    case Route::Target::plugin:
      break;
  }
  Plugin::run(*route.entry, std::move(invocation));
}

std::variant<BodyTarget, std::string> Dispatcher::open_body(const Route& route, Invocation& invocation) {
  try {
    // Exceptions from the entry's open become the refusal text, matching what refusing_exceptions
    // does for run().
    return route.entry->open(invocation);
  } catch (const std::exception& error) {
    return std::string(error.what());
  } catch (...) {
    return std::string("the command failed");
  }
}

void Dispatcher::dispatch(Invocation&& invocation) {
  auto routed = route(invocation.request);
  if (auto* refusal = std::get_if<std::string>(&routed)) {
    invocation.responder.reject(std::move(*refusal));
    return;
  }
  run(std::get<Route>(routed), std::move(invocation));
}

}  // namespace velmora
