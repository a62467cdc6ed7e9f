#pragma once

#include "host/framework/app_settings.hpp"
#include "host/framework/invocation.hpp"
#include "host/framework/plugin.hpp"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

class App;

// Where a request goes, decided from its command and where it comes from before its body is read.
struct Route {
  enum class Target {
    channel_data,  // the bridge's own fetch of queued events
    application,   // a command without the plugin prefix: the application's handler
    plugin,        // a plugin command that passed the access check
  };
  Target target = Target::application;
  const Plugin::Entry* entry = nullptr;  // for Target::plugin

  bool streamed() const { return entry && entry->mode == Plugin::Mode::streamed; }
};

// Routes IPC requests to the application's handler and to the plugins' commands, with the
// access check in front of every plugin command. Any exception a command lets out refuses
// that request with the exception's text; the program runs on.
class Dispatcher {
 public:
  using ChannelData = std::function<void(Invocation&)>;

  Dispatcher(std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler, AccessCheck check,
             std::string own_origin, ChannelData channel_data);

  std::vector<std::unique_ptr<Plugin>>& plugins() { return plugins_; }

  // The route, or the refusal that answers the request. A plugin command is checked with the
  // request's own window label, web view label and origin.
  std::variant<Route, std::string> route(const InvokeRequest& request) const;

  // Runs a request whose arguments are read, on the route given for it (not a streamed one).
  void run(const Route& route, Invocation&& invocation);

  // For a streamed route: where its body goes, or the refusal that answers the request.
  std::variant<BodyTarget, std::string> open_body(const Route& route, Invocation& invocation);

  // route() and run() together, for a request whose arguments are in hand.
  void dispatch(Invocation&& invocation);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
  AccessCheck check_;
  std::string own_origin_;
  ChannelData channel_data_;
};

}  // namespace velmora
