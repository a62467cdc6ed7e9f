#include "host/framework/automation.hpp"

namespace velmora {

void enable_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* provider = new std::function<WebKitWebView*()>(std::move(main_view));
  g_signal_connect_data(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "velmora-player");
        webkit_application_info_set_version(info, 0, 2, 0);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer provider) -> WebKitWebView* {
                           return (*static_cast<std::function<WebKitWebView*()>*>(provider))();
                         }),
                         data);
      }),
      provider, [](gpointer data, GClosure*) { delete static_cast<std::function<WebKitWebView*()>*>(data); },
      GConnectFlags{});
}

}  // namespace velmora
