#pragma once

// The running application behind App: shared by the window side (app.cpp) and the IPC side
// (ipc_bridge.cpp) of the framework. Not for plugins.

#include "host/framework/app.hpp"
#include "host/framework/dispatcher.hpp"
#include "host/framework/error_log.hpp"
#include "host/framework/event_queue.hpp"
#include "host/framework/gobject_ref.hpp"
#include "host/framework/page_restarts.hpp"

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velmora::detail {

using ScriptReplyPtr =
    Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref, webkit_script_message_reply_ref>;
using SchemeRequestPtr = GRef<WebKitURISchemeRequest>;

// Requests with a wrong key are held unanswered, so that their sender learns nothing. A few at
// most for each view: the oldest fails when more come, and all fail when the view navigates.
class HeldRequests {
 public:
  static constexpr std::size_t most = 16;

  void hold(std::variant<SchemeRequestPtr, ScriptReplyPtr> request);
  void release_all();

 private:
  std::deque<std::variant<SchemeRequestPtr, ScriptReplyPtr>> held_;
};

class RunningApp;

struct WebViewRecord {
  RunningApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;  // null once the window is gone
  WebKitWebView* view = nullptr;
  GRef<WebKitWebView> view_out_of_window;  // holds the view once a notice has taken its place
  std::string start_url;                   // loaded at the start, and again after the page's process ended
  PageRestarts restarts;
  EventQueue events;  // waiting for the page to fetch them
  bool woken = false;
  HeldRequests wrong_key;
};

class RunningApp final : public App {
 public:
  RunningApp(AppSettings settings, ManagedStates states, std::string invoke_key, std::string bridge_script,
             std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler, TestHooks hooks);

  void build();
  [[noreturn]] void run();

  bool emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  bool request_exit(int code) override;
  [[noreturn]] void exit_now(int code) override;
  void spawn(std::function<void()> task) override { tasks_.spawn(std::move(task)); }
  GtkWindow* window(std::string_view label) const override {
    for (const auto& record : views_)
      if (record->label == label) return record->window;
    return nullptr;
  }

  // Scheme and channel entry points.
  void serve_asset_request(WebKitURISchemeRequest* request);
  void serve_ipc_request(WebKitURISchemeRequest* request);
  gboolean on_script_message(WebViewRecord& record, JSCValue* message, WebKitScriptMessageReply* reply);
  // Tells the plugins that the page of `record`'s view has gone.
  void page_gone(const WebViewRecord& record);
  // Loads the view's page again unless its process keeps ending; then the window says why.
  void on_web_process_ended(WebViewRecord& record, WebKitWebProcessTerminationReason reason);
  // Marks the steps of the first page load among the start's marks.
  void mark_first_load(WebKitLoadEvent event);

 private:
  WebViewRecord* record_of(WebKitWebView* view) const {
    for (const auto& record : views_)
      if (record->view == view) return record.get();
    return nullptr;
  }
  static std::string page_url(const WebViewRecord& record) {
    const char* uri = webkit_web_view_get_uri(record.view);
    return uri ? uri : "";
  }
  static std::string page_origin(const WebViewRecord& record) { return ipc::origin_of(page_url(record)); }
  // Whether G_MESSAGES_DEBUG names the program (or "all"): its debug lines are wanted.
  bool debug_wanted() const {
    return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, settings_.package_name.c_str());
  }
  void create_window(const WindowSettings& settings);
  void load_start_page(WebViewRecord& record);
  void close_windows();
  void answer_channel_data(Invocation& invocation);
  // Runs a routed request once its body is in hand: streamed into the command's target, or read
  // whole and decoded into arguments.
  void stream_into_command(const Route& route, Invocation& invocation, GRef<GInputStream> body);
  void deliver_body(Route route, Invocation&& invocation, std::string content_type, GRef<GInputStream> body,
                    std::uint64_t size_hint);

  AppSettings settings_;
  std::string origin_;  // the application's own origin
  std::string invoke_key_;
  std::string bridge_script_;
  Dispatcher dispatcher_;
  TestHooks hooks_;
  TaskPool tasks_;
  ErrorLog log_;
  WebKitWebContext* web_context_ = nullptr;
  GRef<WebKitNetworkSession> network_session_;
  GRef<WebKitWebsitePolicies> policies_;
  std::vector<std::unique_ptr<WebViewRecord>> views_;
  GMainLoopPtr loop_;
  bool exiting_ = false;
  bool first_page_loaded_ = false;  // the start's marks end with it
  int exit_code_ = 0;
};

}  // namespace velmora::detail
