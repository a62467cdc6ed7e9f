#pragma once

#include "host/framework/app_settings.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace velmora {

// Lets a WebDriver session attach to the running program (test builds only): the session
// is handed the program's own main web view and told the program's name and version.
void enable_automation(WebKitWebContext* context, std::string name, AppVersion version,
                       std::function<WebKitWebView*()> main_view);

}  // namespace velmora
