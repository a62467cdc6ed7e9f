#pragma once

#include "config/app_context.hpp"
#include "host/framework/app_settings.hpp"

#include <memory>

namespace velmora {

// The framework's settings for this program, drawn from its context: the configured window
// and policy, names, the embedded assets and the access policy. The settings' callbacks keep
// the context alive.
AppSettings app_settings(const std::shared_ptr<const AppContext>& context);

}  // namespace velmora
