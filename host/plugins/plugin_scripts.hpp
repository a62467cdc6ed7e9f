#pragma once

#include <string_view>

// The program's plugin scripts compiled into the program (generated from the .js sources by the build).
namespace velmora::scripts {
extern const std::string_view dialog_plugin;
extern const std::string_view opener_plugin;
}  // namespace velmora::scripts
