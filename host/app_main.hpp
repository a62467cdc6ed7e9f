#pragma once

#include "host/framework/app.hpp"

namespace velmora {

// The program: prepares the bridge, registers the plugins, builds the context on its own
// thread and runs the window's event loop until the process ends. Only test builds pass hooks.
[[noreturn]] void app_main(TestHooks hooks = {});

// The application's own commands: only "quit".
bool app_invoke_handler(Invocation& call);

}  // namespace velmora
