#include "host/framework/running_app.hpp"

#include "host/framework/automation.hpp"
#include "host/framework/event_plugin.hpp"
#include "host/framework/ipc_protocol.hpp"
#include "host/framework/main_thread.hpp"
#include "host/framework/native_window.hpp"
#include "host/framework/scheme_response.hpp"
#include "host/framework/window_plugin.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velmora {
namespace detail {
namespace {

using UserScriptPtr = Owned<WebKitUserScript, webkit_user_script_unref, webkit_user_script_ref>;

// Facts about one web view that its scripts need before the page runs.
std::string label_script(std::string_view window_label, std::string_view webview_label) {
  return "Object.defineProperty(window,'__velmoraLabels',{value:Object.freeze(" +
         nlohmann::json{{"window", window_label}, {"webview", webview_label}}.dump() + ")});";
}

// Software drawing starts about 0.2 s sooner and halves the memory of the process tree;
// the page is a 2D canvas that gains nothing from GL compositing. A value the user set wins.
void prefer_software_rendering() {
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  g_setenv("GDK_DEBUG", "gl-disable", FALSE);
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

}  // namespace

void RunningApp::build() {
  prefer_software_rendering();
  // The window's class and the desktop entry's name are the identifier.
  g_set_prgname(settings_.identifier.c_str());
  g_set_application_name(settings_.product_name.c_str());
  if (!gtk_init_check()) throw std::runtime_error("cannot open a display");

  // The framework's own plugins come before the application's.
  plugins_.insert(plugins_.begin(), make_event_plugin());
  plugins_.insert(plugins_.begin(), make_window_plugin());
  for (auto& plugin : plugins_) plugin->setup(*this);

  web_context_ = webkit_web_context_get_default();
  // One local page: no back-forward cache and small memory caches.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  const std::string ipc_scheme(ipc::scheme);
  for (const std::string& scheme : {settings_.scheme, ipc_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  webkit_web_context_register_uri_scheme(
      web_context_, settings_.scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<RunningApp*>(self)->serve_asset_request(request);
      },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      web_context_, ipc_scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<RunningApp*>(self)->serve_ipc_request(request);
      },
      this, nullptr);

  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + settings_.identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + settings_.identifier;
  network_session_ = GRef<WebKitNetworkSession>::adopt(webkit_network_session_new(data_dir.c_str(), cache_dir.c_str()));
  policies_ = GRef<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  if (hooks_.automation)
    enable_automation(web_context_, settings_.package_name, settings_.version,
                      [this] { return views_.empty() ? nullptr : views_.front()->view; });

  for (const WindowSettings& window : settings_.windows) create_window(window);
}

void RunningApp::create_window(const WindowSettings& settings) {
  auto record = std::make_unique<WebViewRecord>();
  record->app = this;
  record->label = settings.label;

  GRef<WebKitUserContentManager> content =
      GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The bridge carries the invoke key: only the app's own pages get the host's scripts, never a
  // page of another origin the view may come to show.
  const std::string own_pages = origin_ + "/*";
  const char* const allowed[] = {own_pages.c_str(), nullptr};
  auto add_script = [&](std::string_view source) {
    if (source.empty()) return;
    const std::string text(source);
    const auto script = UserScriptPtr::adopt(webkit_user_script_new(
        text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed,
        nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  };
  add_script(label_script(settings.label, settings.label));
  add_script(bridge_script_);
  for (const auto& plugin : plugins_) add_script(plugin->global_script());
  add_script(hooks_.page_script);

  const std::string message_handler(ipc::message_handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), message_handler.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + message_handler;
  g_signal_connect(content.get(), signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* record = static_cast<WebViewRecord*>(data);
                     return record->app->on_script_message(*record, message, reply);
                   }),
                   record.get());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "network-session",
                                            network_session_.get(), "user-content-manager", content.get(),
                                            "website-policies", policies_.get(), "is-controlled-by-automation", hooks_.automation, nullptr));
  record->view = view;

  WindowLook look{.title = settings.title, .width = settings.width, .height = settings.height, .center = settings.center};
  if (settings.min_width || settings.min_height)
    look.min_size = std::pair(settings.min_width.value_or(-1), settings.min_height.value_or(-1));
  if (settings.background_color) {
    const Rgba& c = *settings.background_color;
    look.background = GdkRGBA{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
    webkit_web_view_set_background_color(view, &*look.background);
  }
  std::optional<IconPixels> icon;
  if (const auto& image = settings_.window_icon) icon = IconPixels{image->rgba, image->width, image->height};
  record->window = create_native_window(look, GTK_WIDGET(view), icon);
  gtk_window_set_resizable(record->window, settings.resizable);
  gtk_window_set_decorated(record->window, settings.decorations);
  if (settings.maximized) gtk_window_maximize(record->window);
  if (settings.fullscreen) gtk_window_fullscreen(record->window);

  // Closing the last window ends the run with code 0.
  g_signal_connect(record->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* record = static_cast<WebViewRecord*>(data);
                     record->window = nullptr;
                     RunningApp* app = record->app;
                     const bool any_left = std::ranges::any_of(app->views_, [](const auto& r) { return r->window; });
                     if (!app->exiting_ && !any_left) app->request_exit(0);
                   }),
                   record.get());

  const std::string url = origin_ + "/" + settings.url;
  webkit_web_view_load_uri(view, url.c_str());
  if (settings.visible) gtk_window_present(record->window);
  views_.push_back(std::move(record));
}

void RunningApp::run() {
  loop_ = GMainLoopPtr::adopt(g_main_loop_new(nullptr, FALSE));
  g_main_loop_run(loop_.get());
  loop_.reset();
  exit_now(exit_code_);
}

bool RunningApp::request_exit(int code) {
  if (!loop_ || !g_main_loop_is_running(loop_.get())) return false;
  exit_code_ = code;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        auto* app = static_cast<RunningApp*>(self);
        app->close_windows();
        g_main_loop_quit(app->loop_.get());
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  return true;
}

void RunningApp::close_windows() {
  exiting_ = true;
  for (const auto& record : views_)
    if (record->window) gtk_window_destroy(record->window);
}

void RunningApp::exit_now(int code) {
  close_windows();
  std::fflush(nullptr);
  std::exit(code);
}

void RunningApp::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  nlohmann::ordered_json message{{"event", event}, {"payload", payload}};
  auto deliver = [this, message = std::move(message)] {
    for (const auto& record : views_) {
      record->events.push_back(message);
      if (record->woken) continue;
      record->woken = true;
      static constexpr std::string_view wake = "window.__velmoraWake && window.__velmoraWake();";
      webkit_web_view_evaluate_javascript(record->view, wake.data(), static_cast<gssize>(wake.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  };
  run_on_main(std::move(deliver));
}

void RunningApp::serve_asset_request(WebKitURISchemeRequest* request) {
  WebViewRecord* record = record_of(webkit_uri_scheme_request_get_web_view(request));
  std::string origin = record ? page_origin(*record) : std::string();
  if (origin.empty()) origin = origin_;
  auto response = settings_.serve_asset({.uri = webkit_uri_scheme_request_get_uri(request),
                                         .origin = origin,
                                         .content_security_policy = settings_.content_security_policy});
  if (!response) {
    finish_with_error(request, "no such asset");
    return;
  }
  finish_with_response(request, response->status, response->content_type, response->headers,
                       std::move(response->body));
}

}  // namespace detail

AppBuilder::AppBuilder(std::string invoke_key, std::string bridge_script)
    : invoke_key_(std::move(invoke_key)), bridge_script_(std::move(bridge_script)) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

void AppBuilder::run(AppSettings settings, TestHooks hooks) {
  // run() ends the process from inside the event loop, so the application is never destroyed.
  auto app = std::make_unique<detail::RunningApp>(std::move(settings), std::move(states_), std::move(invoke_key_),
                                                  std::move(bridge_script_), std::move(plugins_),
                                                  std::move(invoke_handler_), std::move(hooks));
  app->build();
  app->run();
}

}  // namespace velmora
