#pragma once

#include "host/framework/plugin.hpp"

#include <memory>
#include <optional>
#include <string>

namespace velmora {

// The ad-service plugin "plinket". Its setup reads the plugin's section of the application's
// configuration, or `configuration` instead when given (the program gives none).
std::unique_ptr<Plugin> make_plinket_plugin(std::optional<std::string> configuration = std::nullopt);

}  // namespace velmora
