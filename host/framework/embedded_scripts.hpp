#pragma once

#include <string_view>

// Script files compiled into the program (generated from the .js sources by the build).
namespace velmora::scripts {
extern const std::string_view ipc_bridge;
extern const std::string_view payload_encoder;
extern const std::string_view dialog_plugin;
extern const std::string_view opener_plugin;
}  // namespace velmora::scripts
