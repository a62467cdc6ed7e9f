#include "host/plugins/fs_plugin.hpp"

#include "host/framework/app.hpp"
#include "host/framework/ipc_protocol.hpp"
#include "host/framework/percent_decode.hpp"
#include "host/plugins/write_scope.hpp"

#include <gio/gunixoutputstream.h>

namespace velmora {
namespace {

class FsPlugin final : public Plugin {
 public:
  FsPlugin() : Plugin("fs") { add_streamed_command("write_file", write_file); }

  void setup(App& app) override { app.manage(std::make_shared<WriteScope>()); }

 private:
  // Everything is checked and the file opened before any of the body is read; the body then
  // goes straight into the file.
  static std::variant<BodyTarget, std::string> write_file(Invocation& call) {
    const auto& headers = call.request.headers;
    const auto path_header = headers.find("path");
    if (path_header == headers.end()) return std::string("write_file needs the path header");
    const std::string path = percent_decode(path_header->second);
    const auto file = call.app.state<WriteScope>()->admitted(path);
    if (!file) return "forbidden path: " + path;
    const auto type = headers.find("content-type");
    if (type == headers.end() || ipc::lower(type->second).starts_with("application/json"))
      return std::string("write_file takes the file's bytes as the request body");
    auto opened = WriteScope::open_for_writing(*file);
    if (const auto* error = std::get_if<std::error_code>(&opened)) return "failed to write " + path + ": " + error->message();
    return BodyTarget{
        .stream = GRef<GOutputStream>::adopt(g_unix_output_stream_new(std::get<UniqueFd>(opened).release(), TRUE)),
        .finish =
            [path](const Responder& responder, const GError* failure) {
              if (failure)
                responder.reject("failed to write " + path + ": " + failure->message);
              else
                responder.resolve(nullptr);
            },
    };
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace velmora
