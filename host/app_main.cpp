#include "host/app_main.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework/bridge_script.hpp"
#include "host/framework/plugin.hpp"
#include "host/framework/start_marks.hpp"
#include "host/framework_settings.hpp"
#include "host/invoke_key.hpp"
#include "host/plugins/dialog_plugin.hpp"
#include "host/plugins/fs_plugin.hpp"
#include "host/plugins/opener_plugin.hpp"
#include "host/plugins/vault_plugin.hpp"
#include "plugins/plinket/plugin.hpp"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <source_location>
#include <string_view>

namespace velmora {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr std::string_view context_thread_name = "velmora-gen-ctx";

[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current()) {
  char thread_name[16] = "main";
  pthread_getname_np(pthread_self(), thread_name, sizeof thread_name);
  std::fprintf(stderr, "thread '%s' failed at %s:%u:\n%.*s\n", thread_name, where.file_name(), where.line(),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

struct ContextJob {
  std::optional<AssetTable> assets;
  std::optional<AppContext> context;
};

void* build_context_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  pthread_setname_np(pthread_self(), context_thread_name.data());
  try {
    job->context.emplace(build_app_context(std::move(*job->assets)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", context_thread_name.data(), error.what());
  }
  job->assets.reset();
  return nullptr;
}

// Runs build_app_context on a thread of its own with a large stack and waits for it.
AppContext build_context_on_large_stack(AssetTable assets) {
  ContextJob job{std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, build_context_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (status != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(status));
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fputs("failed to create the generated context: the context thread ended with a fatal error\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

bool app_invoke_handler(Invocation& call) {
  if (call.request.command != "quit") return false;
  if (!call.app.request_exit(0)) call.app.exit_now(0);
  call.responder.resolve(nullptr);
  return true;
}

void app_main(ProgramTestHooks hooks) {
  // Video recording encodes H.264 with the web view's media stack. Where x264enc is
  // installed it outranks openh264enc, and because frames taken from a canvas arrive tagged
  // at one frame a second it makes files 15 to 30 times too large. The web process inherits
  // this, so it is set before the web view starts; a value the user set wins.
  g_setenv("GST_PLUGIN_FEATURE_RANK", "x264enc:NONE", FALSE);

  std::string key;
  try {
    key = make_invoke_key();
  } catch (const std::exception& error) {
    fatal(std::string("unable to make the IPC key: ") + error.what());
  }
  std::string bridge = render_bridge_script(key);
  AppBuilder builder(std::move(key), std::move(bridge));

  builder.plugin(make_dialog_plugin());
  builder.plugin(make_fs_plugin());
  builder.plugin(make_opener_plugin());
  builder.plugin(make_plinket_plugin());
  builder.plugin(make_vault_plugin());

  builder.invoke_handler(app_invoke_handler);

  // The application owns the context until the process ends; plugins reach it as managed state.
  auto context = std::make_shared<AppContext>(build_context_on_large_stack(embedded_assets()));
  if (!hooks.service_origin.empty()) {
    admit_test_service(context->config, hooks.service_origin);
    // Read by the test build of the interface only; the policy admits no other service.
    hooks.framework.page_script.insert(
        0, "globalThis.velmoraTestService = " + nlohmann::json(hooks.service_origin).dump() + ";\n");
  }
  start_mark(context->package_info.package_name, "context built");
  context->assets.setup();
  builder.manage(context);
  try {
    builder.run(app_settings(context), std::move(hooks.framework));
  } catch (const std::exception& error) {
    fatal(std::string("error while running velmora player: ") + error.what());
  }
}

}  // namespace velmora
