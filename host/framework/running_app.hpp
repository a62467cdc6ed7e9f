#pragma once

// The running application behind App: shared by the window side (app.cpp) and the IPC side
// (ipc_bridge.cpp) of the framework. Not for plugins.

#include "host/framework/app.hpp"
#include "host/framework/gobject_ref.hpp"

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace velmora::detail {

using ScriptReplyPtr = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref, webkit_script_message_reply_ref>;

class RunningApp;

struct WebViewRecord {
  RunningApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;  // null once the window is gone
  WebKitWebView* view = nullptr;
  std::deque<nlohmann::ordered_json> events;  // waiting for the page to fetch them
  bool woken = false;
  // Messages with a wrong key: held, never answered, so the sender's promise stays pending.
  std::vector<ScriptReplyPtr> unanswered;
};

struct BodyRead {
  RunningApp* app;
  GRef<WebKitURISchemeRequest> request;
  GRef<GInputStream> stream;
  InvokeRequest call;
  std::string content_type;
  std::vector<std::uint8_t> data;
  std::size_t filled = 0;
};

class RunningApp final : public App {
 public:
  RunningApp(AppSettings settings, ManagedStates states, std::string invoke_key, std::string bridge_script,
             std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler, TestHooks hooks)
      : App(std::move(states)),
        settings_(std::move(settings)),
        origin_(app_origin(settings_.scheme)),
        invoke_key_(std::move(invoke_key)),
        bridge_script_(std::move(bridge_script)),
        plugins_(std::move(plugins)),
        handler_(std::move(handler)),
        hooks_(std::move(hooks)),
        tasks_(std::max(2u, std::thread::hardware_concurrency()), settings_.package_name) {}

  void build();
  [[noreturn]] void run();

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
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
  static void read_body(std::unique_ptr<BodyRead> read);
  void finish_body(BodyRead& read);
  gboolean on_script_message(WebViewRecord& record, JSCValue* message, WebKitScriptMessageReply* reply);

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
  void create_window(const WindowSettings& settings);
  void close_windows();
  void dispatch(Invocation&& invocation);
  void answer_channel_data(Invocation& invocation);

  AppSettings settings_;
  std::string origin_;  // the application's own origin
  std::string invoke_key_;
  std::string bridge_script_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
  TestHooks hooks_;
  TaskPool tasks_;
  WebKitWebContext* web_context_ = nullptr;
  GRef<WebKitNetworkSession> network_session_;
  GRef<WebKitWebsitePolicies> policies_;
  std::vector<std::unique_ptr<WebViewRecord>> views_;
  GMainLoopPtr loop_;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace velmora::detail
