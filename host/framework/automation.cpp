#include "host/framework/automation.hpp"

#include "host/framework/gobject_ref.hpp"

#include <memory>

namespace velmora {

void enable_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  using Provider = std::function<WebKitWebView*()>;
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
                           return (*static_cast<Provider*>(provider))();
                         }),
                         data);
      }),
      give_to_glib(std::make_unique<Provider>(std::move(main_view))), free_from_closure<Provider>, GConnectFlags{});
}

}  // namespace velmora
