#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// The framework's own event command: a page emits an event to every web view's listeners.
std::unique_ptr<Plugin> make_event_plugin();

}  // namespace velmora
