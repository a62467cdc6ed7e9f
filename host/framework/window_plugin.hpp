#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// The framework's own window commands that the interface uses.
std::unique_ptr<Plugin> make_window_plugin();

}  // namespace velmora
