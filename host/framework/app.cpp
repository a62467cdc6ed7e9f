/*
 * Builds and runs the GTK and WebKit side of the application: RunningApp sets up the process
 * environment, the framework and application plugins, a shared web context with the application's
 * asset scheme and its IPC scheme, and then one native window with one web view per window
 * setting. Every view's state lives in a WebViewRecord held by views_, whose address is the user
 * data of that view's signal handlers. first_page_loaded_ and exiting_ are shared by the load,
 * frame, exit and process-end paths. AppBuilder gathers plugins, handler and states, and then
 * calls build before run; run ends the process instead of returning.
 */
#include "host/framework/running_app.hpp"

#include "host/framework/automation.hpp"
#include "host/framework/event_plugin.hpp"
#include "host/framework/file_chooser.hpp"
#include "host/framework/ipc_protocol.hpp"
#include "host/framework/main_thread.hpp"
#include "host/framework/native_window.hpp"
#include "host/framework/page_guard.hpp"
#include "host/framework/scheme_response.hpp"
#include "host/framework/start_marks.hpp"
#include "host/framework/window_plugin.hpp"
#include "host/framework/window_renderer.hpp"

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
  // Defines a read-only, non-enumerable window property holding a frozen object, so page code
  // cannot replace or change the labels. The labels go through JSON encoding, so quotes or
  // backslashes in a label stay inside the string literal.
  return "Object.defineProperty(window,'__velmoraLabels',{value:Object.freeze(" +
         nlohmann::json{{"window", window_label}, {"webview", webview_label}}.dump() + ")});";
}

// The page is one 2D canvas that gains nothing from the web view's GL compositing, which
// costs start-up time and memory. A value the user set wins.
void skip_web_compositing() { g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE); }

// The framework's own plugins come before the application's.
std::vector<std::unique_ptr<Plugin>> with_framework_plugins(std::vector<std::unique_ptr<Plugin>> plugins) {
  // Each insert goes at the front, so the later insert comes first: the order ends up as window
  // plugin, event plugin, then the application's plugins in the order they were added.
  plugins.insert(plugins.begin(), make_event_plugin());
  plugins.insert(plugins.begin(), make_window_plugin());
  return plugins;
}

// Per-view data for on_decide_policy. It is handed to GLib on connection and freed by the
// closure's destroy notify.
struct NavigationGuard {
  std::string own_origin;
  std::function<void(const std::string&)> open_externally;
};

// Response decisions only check the MIME type. Navigation and new-window decisions go through
// judge_navigation, and only an allowed plain navigation is used. Returning TRUE in every case
// stops WebKit from applying its own default decision.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto& guard = *static_cast<const NavigationGuard*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // WebKit downloads what it cannot show; nothing is ever downloaded.
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without a URI is judged as the empty address.
  const std::string url = uri ? uri : "";
  const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const Navigation verdict = judge_navigation(url, guard.own_origin, link);
  // New windows are never opened: the application has the windows it was built with.
  if (verdict == Navigation::allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  // A handed-over address is refused in the view first and then passed to the program. Without an
  // open_externally callback the click simply does nothing.
  if (verdict == Navigation::hand_over && guard.open_externally) guard.open_externally(url);
  return TRUE;
}

// Among the start's debug marks: the window's frames until the first page has loaded. The asset
// scheme's requests are served on this thread, so a page's files wait while a frame is drawn.
struct FrameMarks {
  std::string domain;
  const bool* page_loaded;
  gint64 began = 0;
};

// Does nothing when debug lines for this domain would be dropped, or when the window has no frame
// clock yet. The marks are owned by the clock's object data, so they live as long as the clock.
void mark_window_frames(GtkWindow* window, const std::string& domain, const bool* page_loaded) {
  if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, domain.c_str())) return;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
  if (!clock) return;
  gpointer marks = give_to_glib(std::make_unique<FrameMarks>(FrameMarks{domain, page_loaded}));
  g_object_set_data_full(G_OBJECT(clock), "velmora-frame-marks", marks, free_from_glib<FrameMarks>);
  g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                     static_cast<FrameMarks*>(data)->began = g_get_monotonic_time();
                   }),
                   marks);
  g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
                     const auto* marks = static_cast<FrameMarks*>(data);
                     // Monotonic time is in microseconds, so dividing by 1e3 gives milliseconds:
                     // began 2,000,000 and now 2,016,500 give 16.5 ms.
                     const double took = static_cast<double>(g_get_monotonic_time() - marks->began) / 1e3;
                     char step[64];
                     std::snprintf(step, sizeof step, "window frame drawn in %.1f ms", took);
                     start_mark(marks->domain, step);
                     // Both handlers share this data pointer, so one disconnect removes both. The
                     // last mark is therefore the first frame drawn after the first page finished
                     // loading.
                     if (*marks->page_loaded) g_signal_handlers_disconnect_by_data(clock, data);
                   }),
                   marks);
}

// Turns the reason into the end of a sentence; a reason not listed falls through to "ended".
const char* ending_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended";
}

}  // namespace

// The dispatcher receives the framework plugins ahead of the given ones, and a callback that
// answers channel data through this object. hardware_concurrency may report 0; max keeps the task
// pool at 2 or more threads.
RunningApp::RunningApp(AppSettings settings, ManagedStates states, std::string invoke_key, std::string bridge_script,
                       std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler, TestHooks hooks)
    : App(std::move(states)),
      settings_(std::move(settings)),
      origin_(app_origin(settings_.scheme)),
      invoke_key_(std::move(invoke_key)),
      bridge_script_(std::move(bridge_script)),
      dispatcher_(with_framework_plugins(std::move(plugins)), std::move(handler), settings_.check_access, origin_,
                  [this](Invocation& invocation) { answer_channel_data(invocation); }),
      hooks_(std::move(hooks)),
      tasks_(std::max(2u, std::thread::hardware_concurrency()), settings_.package_name),
      log_(settings_.package_name) {}

// The order matters: the environment variable and program names are set before GTK starts, plugins
// are set up before any web view exists, and the windows are made last, once both schemes are
// registered. A missing display throws std::runtime_error before anything else is built.
void RunningApp::build() {
  skip_web_compositing();
  // The window's class and the desktop entry's name are the identifier.
  g_set_prgname(settings_.identifier.c_str());
  g_set_application_name(settings_.product_name.c_str());
  if (!gtk_init_check()) throw std::runtime_error("cannot open a display");
  start_mark(settings_.package_name, "GTK started");
  const WindowRenderer renderer = choose_window_renderer(gdk_display_get_default());
  start_mark(settings_.package_name, "window renderer chosen");
  if (debug_wanted()) log_.write("window renderer: " + renderer.name + " (" + renderer.reason + ")");
  if (settings_.prefer_dark_theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  // Each plugin's setup runs once, in dispatcher order, with the managed states already in place.
  for (auto& plugin : dispatcher_.plugins()) plugin->setup(*this);
  start_mark(settings_.package_name, "plugins set up");

  web_context_ = webkit_web_context_get_default();
  // One local page: no back-forward cache and small memory caches.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  const std::string ipc_scheme(ipc::scheme);
  // Both the asset scheme and the IPC scheme are marked secure and CORS-enabled, so pages of the
  // asset origin may fetch from the IPC scheme.
  for (const std::string& scheme : {settings_.scheme, ipc_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  // The handlers get this object with no destroy notify. That holds because the process ends
  // inside run without ever destroying the RunningApp.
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

  // Data and cache folders are named by the identifier under the user's XDG folders, so two
  // programs with different identifiers never share cookies or caches.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + settings_.identifier;
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + settings_.identifier;
  network_session_ = GRef<WebKitNetworkSession>::adopt(webkit_network_session_new(data_dir.c_str(), cache_dir.c_str()));
  // One policies object is given to every view, so every page may autoplay media.
  policies_ = GRef<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  // Files are written only where the user chose in a save dialog: a page's download is cancelled
  // before WebKit picks a folder for it.
  g_signal_connect(network_session_.get(), "download-started",
                   G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
                     webkit_download_cancel(download);
                     static_cast<RunningApp*>(self)->log_.write_throttled("download", "refused a download");
                   }),
                   this);

  // The automation session is given the first window's view, or null before any window exists.
  if (hooks_.automation)
    enable_automation(web_context_, settings_.package_name, settings_.version,
                      [this] { return views_.empty() ? nullptr : views_.front()->view; });

  start_mark(settings_.package_name, "web context made");
  // Windows are made in settings order, so the first setting becomes views_.front().
  for (const WindowSettings& window : settings_.windows) create_window(window);
}

void RunningApp::create_window(const WindowSettings& settings) {
  // The record is heap-allocated and only moved into views_ at the end. Its address stays fixed
  // when the vector grows, so the raw pointers given to signal handlers remain valid.
  auto record = std::make_unique<WebViewRecord>();
  record->app = this;
  record->label = settings.label;

  GRef<WebKitUserContentManager> content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The bridge carries the invoke key: only the app's own pages get the host's scripts, never a
  // page of another origin the view may come to show.
  const std::string own_pages = origin_ + "/*";
  const char* const allowed[] = {own_pages.c_str(), nullptr};
  // Empty sources are skipped. Scripts run in the top frame at document start, in the order
  // add_script is called: labels, bridge, each plugin's global script, then the test hook's
  // script.
  auto add_script = [&](std::string_view source) {
    if (source.empty()) return;
    const std::string text(source);
    const auto script =
        UserScriptPtr::adopt(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  };
  // Each window holds exactly one web view, so its label serves as both the window label and the
  // webview label.
  add_script(label_script(settings.label, settings.label));
  add_script(bridge_script_);
  for (const auto& plugin : dispatcher_.plugins()) add_script(plugin->global_script());
  add_script(hooks_.page_script);

  const std::string message_handler(ipc::message_handler);
  // The reply-capable handler is registered in the default script world. Its messages arrive on
  // the detailed signal "script-message-with-reply-received::<name>", built below.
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

  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "network-session",
                                   network_session_.get(), "user-content-manager", content.get(), "website-policies",
                                   policies_.get(), "is-controlled-by-automation", hooks_.automation, nullptr));
  record->view = view;
  // A developer who asks for the program's debug lines gets the page's console too: the page
  // says there what only a listener would otherwise notice (sounds a stalled page lost).
  if (debug_wanted())
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy),
      give_to_glib(std::make_unique<NavigationGuard>(NavigationGuard{origin_, settings_.open_externally})),
      free_from_closure<NavigationGuard>, GConnectFlags{});
  if (settings_.file_chooser_filter) choose_files_natively(view, *settings_.file_chooser_filter);
  // Requests held for a wrong key belong to the page that sent them; what the plugins hold for
  // a page goes once another page has replaced it.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* record = static_cast<WebViewRecord*>(data);
                     if (event == WEBKIT_LOAD_STARTED) record->wrong_key.release_all();
                     if (event == WEBKIT_LOAD_COMMITTED) record->app->page_gone(*record);
                     record->app->mark_first_load(event);
                   }),
                   record.get());
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                     auto* record = static_cast<WebViewRecord*>(data);
                     record->app->on_web_process_ended(*record, reason);
                   }),
                   record.get());

  WindowLook look{
      .title = settings.title, .width = settings.width, .height = settings.height, .center = settings.center};
  // A minimum is set only when at least one dimension is given; the missing one becomes -1. For
  // example, a min_width of 400 alone gives (400, -1).
  if (settings.min_width || settings.min_height)
    look.min_size = std::pair(settings.min_width.value_or(-1), settings.min_height.value_or(-1));
  if (settings.background_color) {
    const Rgba& c = *settings.background_color;
    // Channels of 0 to 255 become GDK's 0 to 1 floats (128 gives about 0.502). The same colour
    // goes to the web view and to the window.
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

  record->start_url = origin_ + "/" + settings.url;
  start_mark(settings_.package_name, "web view made");
  load_start_page(*record);
  start_mark(settings_.package_name, "page asked for");
  if (settings.visible) gtk_window_present(record->window);
  start_mark(settings_.package_name, "window shown");
  // The frame marks read first_page_loaded_ through a pointer, so they see it change on later load
  // events.
  mark_window_frames(record->window, settings_.package_name, &first_page_loaded_);
  views_.push_back(std::move(record));
}

void RunningApp::page_gone(const WebViewRecord& record) {
  for (const auto& plugin : dispatcher_.plugins()) plugin->page_gone(*this, record.label);
}

// The load time is recorded before the load starts, so a later load_again measures how soon the
// process ended after this load.
void RunningApp::load_start_page(WebViewRecord& record) {
  record.restarts.loaded(PageRestarts::Clock::now());
  webkit_web_view_load_uri(record.view, record.start_url.c_str());
}

// Process ends during an exit, or after the window is gone, are ignored. Otherwise the plugins
// drop the page's state, and then the page is either loaded again or replaced by a notice.
void RunningApp::on_web_process_ended(WebViewRecord& record, WebKitWebProcessTerminationReason reason) {
  if (exiting_ || !record.window) return;
  page_gone(record);
  // The page's wake can no longer come: the next page is woken afresh.
  record.woken = false;
  const std::string why = std::string("the web process of the view ") + record.label + " " + ending_reason(reason);
  // load_again decides, from the current time and the earlier loads, whether another reload is
  // allowed. Once it refuses, the message quotes the PageRestarts limits most_in_a_row and soon.
  if (record.restarts.load_again(PageRestarts::Clock::now())) {
    log_.write(why + "; its page is loaded again");
    load_start_page(record);
    return;
  }
  const std::string in_a_row = std::to_string(PageRestarts::most_in_a_row) + " times in a row, each within " +
                               std::to_string(PageRestarts::soon.count()) + " s of its page being loaded";
  log_.write(why + ", " + in_a_row + "; its page is not loaded again");
  // The notice is drawn by GTK: nothing that needs a web process. The record keeps the view
  // that the notice takes out of the window.
  record.view_out_of_window = GRef<WebKitWebView>::share(record.view);
  show_notice(record.window, settings_.product_name + " cannot show its window: the web process that draws it " +
                                 ending_reason(reason) + ", " + in_a_row + ".\n\nClose the window and start " +
                                 settings_.product_name + " again.");
}

// The steps array is indexed by the event value: WebKit numbers STARTED, REDIRECTED, COMMITTED and
// FINISHED from 0 to 3. Marks stop once FINISHED has been seen.
void RunningApp::mark_first_load(WebKitLoadEvent event) {
  if (first_page_loaded_) return;
  static constexpr const char* steps[] = {"page load started", "page redirected", "page committed", "page loaded"};
  start_mark(settings_.package_name, steps[event]);
  first_page_loaded_ = event == WEBKIT_LOAD_FINISHED;
}

// g_main_loop_run returns only after request_exit's idle callback quits the loop. exit_now then
// ends the process with the stored code, so run never returns.
void RunningApp::run() {
  loop_ = GMainLoopPtr::adopt(g_main_loop_new(nullptr, FALSE));
  g_main_loop_run(loop_.get());
  loop_.reset();
  exit_now(exit_code_);
}

// Returns false before run has made the loop or after it has stopped. A second request made before
// the idle callback runs replaces the stored code, and each request queues its own callback.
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

// exiting_ is set before any window is destroyed, so the destroy handlers request no further exit
// and process ends are ignored. A destroyed window's record holds null and is skipped, which makes
// a second call do nothing.
void RunningApp::close_windows() {
  exiting_ = true;
  for (const auto& record : views_)
    if (record->window) gtk_window_destroy(record->window);
}

void RunningApp::exit_now(int code) {
  close_windows();
  // No worker may still run a command while the process ends; their late answers are never
  // delivered (the loop is gone), never run elsewhere.
  tasks_.stop();
  // Flushes every C output stream before std::exit, so buffered error-stream lines are written
  // out.
  std::fflush(nullptr);
  std::exit(code);
}

// Each view has its own queue. A full queue drops the event for that view only, and the result
// turns false. The woken flag sends the wake script once until it is cleared, not once per event.
// From another thread the delivery is posted to the main thread, and true is returned at once.
bool RunningApp::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  nlohmann::ordered_json message{{"event", event}, {"payload", payload}};
  auto deliver = [this](const nlohmann::ordered_json& message) {
    bool delivered = true;
    for (const auto& record : views_) {
      if (!record->events.push(message)) {
        delivered = false;
        log_.write_throttled("events unread", "dropped the event " + message["event"].get<std::string>() +
                                                  " for the view " + record->label + ": its page has not fetched the " +
                                                  std::to_string(record->events.size()) + " events before it");
        continue;
      }
      if (record->woken) continue;
      record->woken = true;
      static constexpr std::string_view wake = "window.__velmoraWake && window.__velmoraWake();";
      webkit_web_view_evaluate_javascript(record->view, wake.data(), static_cast<gssize>(wake.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
    return delivered;
  };
  if (on_main_thread()) return deliver(message);
  // The posted task holds its own copies of deliver, which captures this, and of the moved
  // message, so it does not depend on the caller's stack.
  run_on_main([deliver, message = std::move(message)] { deliver(message); });
  return true;
}

// Before the first page finishes loading, each requested path is added to the start marks. An
// empty response fails the request with "no such asset"; otherwise the status, type, headers and
// body are passed on, with the body moved.
void RunningApp::serve_asset_request(WebKitURISchemeRequest* request) {
  if (!first_page_loaded_)
    start_mark(settings_.package_name, std::string("serving ") + webkit_uri_scheme_request_get_path(request));
  // The files are shared with the application's own origin only, whatever page asks.
  auto response = settings_.serve_asset({.uri = webkit_uri_scheme_request_get_uri(request),
                                         .origin = origin_,
                                         .content_security_policy = settings_.content_security_policy});
  if (!response) {
    finish_with_error(request, "no such asset");
    return;
  }
  finish_with_response(request, response->status, response->content_type, response->headers, std::move(response->body));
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
  // If build throws, the exception leaves run and the unique_ptr destroys the partly built
  // application. Only a successful build reaches the loop.
  app->build();
  app->run();
}

}  // namespace velmora
