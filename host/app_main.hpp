#pragma once

#include "host/framework/app.hpp"

namespace velmora {

// What a test build may switch on: the framework's hooks, and a stand-in account service
// ("http://127.0.0.1:<port>") that the page talks to instead of the service site.
struct ProgramTestHooks {
  TestHooks framework;
  std::string service_origin;
};

// The program: prepares the bridge, registers the plugins, builds the context on its own
// thread and runs the window's event loop until the process ends. Only test builds pass hooks.
[[noreturn]] void app_main(ProgramTestHooks hooks = {});

// The application's own commands: only "quit".
bool app_invoke_handler(Invocation& call);

}  // namespace velmora
