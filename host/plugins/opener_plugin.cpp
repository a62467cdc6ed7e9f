#include "host/plugins/opener_plugin.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework/gobject_ref.hpp"
#include "host/plugins/plugin_scripts.hpp"

#include <gio/gio.h>

namespace velmora {
namespace {

class OpenerPlugin final : public Plugin {
 public:
  OpenerPlugin() : Plugin("opener", scripts::opener_plugin) { add_command("open_url", open_url); }

 private:
  static void open_url(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    if (!args.is_object() || !args.value("url", nlohmann::json()).is_string()) {
      call.responder.reject("open_url takes a url");
      return;
    }
    const std::string url = args["url"].get<std::string>();
    if (auto refusal = call.app.state<AppContext>()->access_policy.open_url_refusal(url)) {
      call.responder.reject(*refusal);
      return;
    }
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          const auto responder = take_from_glib<Responder>(data);
          GErrorPtr error;
          if (g_app_info_launch_default_for_uri_finish(result, error.out())) {
            responder->resolve(nullptr);
            return;
          }
          responder->reject(error ? error->message : "the address could not be opened");
        },
        give_to_glib(std::make_unique<Responder>(call.responder)));
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace velmora
