#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// Opens addresses inside the policy's scope in the system's default program.
std::unique_ptr<Plugin> make_opener_plugin();

}  // namespace velmora
