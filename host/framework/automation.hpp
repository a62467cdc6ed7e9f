#pragma once

#include <webkit/webkit.h>

#include <functional>

namespace velmora {

// Lets a WebDriver session attach to the running program (test builds only): the session
// is handed the program's own main web view.
void enable_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

}  // namespace velmora
