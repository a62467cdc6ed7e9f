#pragma once

#include <string_view>

// The framework's script files compiled into the program (generated from the .js sources by the build).
namespace velmora::scripts {
extern const std::string_view ipc_bridge;
extern const std::string_view payload_encoder;
}  // namespace velmora::scripts
