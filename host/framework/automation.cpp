/*
 * Turns on WebKit automation for a context and sets up each automation session that starts. Each
 * session is told the program's name and version, and its requests for a new web view are answered
 * with whatever main_view returns. The name, version and callback live in one heap Automation that
 * is handed to GLib with the context's handler, and free_from_closure deletes it when that
 * handler's closure is released.
 */
#include "host/framework/automation.hpp"

#include "host/framework/gobject_ref.hpp"

#include <memory>

namespace velmora {
namespace {

using ApplicationInfoPtr = Owned<WebKitApplicationInfo, webkit_application_info_unref, webkit_application_info_ref>;

struct Automation {
  std::string name;
  AppVersion version;
  std::function<WebKitWebView*()> main_view;
};

}  // namespace

void enable_automation(WebKitWebContext* context, std::string name, AppVersion version,
                       std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_data(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        const auto& automation = *static_cast<Automation*>(data);
        // Adopted, so this callback's reference to the info is dropped when it leaves scope.
        const auto info = ApplicationInfoPtr::adopt(webkit_application_info_new());
        webkit_application_info_set_name(info.get(), automation.name.c_str());
        webkit_application_info_set_version(info.get(), automation.version.major, automation.version.minor,
                                            automation.version.patch);
        webkit_automation_session_set_application_info(session, info.get());
        // This handler borrows the Automation that the context's handler owns, and no destroy
        // notify is attached here.
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                           return static_cast<Automation*>(data)->main_view();
                         }),
                         data);
      }),
      give_to_glib(std::make_unique<Automation>(Automation{std::move(name), version, std::move(main_view)})),
      free_from_closure<Automation>, GConnectFlags{});
}

}  // namespace velmora
