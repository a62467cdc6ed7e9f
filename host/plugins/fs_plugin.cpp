#include "host/plugins/fs_plugin.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework/ipc_protocol.hpp"
#include "host/plugins/recording_files.hpp"
#include "host/plugins/write_scope.hpp"

#include <gio/gunixoutputstream.h>
#include <glib.h>

#include <charconv>
#include <optional>

namespace velmora {
namespace {

std::optional<std::string> header(const Invocation& call, std::string_view name) {
  const auto found = call.request.headers.find(std::string(name));
  if (found == call.request.headers.end()) return std::nullopt;
  return found->second;
}

bool has_raw_body(const Invocation& call) {
  const auto type = header(call, "content-type");
  return type && !ipc::lower(*type).starts_with("application/json");
}

// A byte offset written in decimal digits only; none for anything else.
std::optional<std::uint64_t> parse_position(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The body goes into the recording's file as it arrives. A write that fails may stop inside a
// fragment, and the page writes nothing after it: the file is cut back to its whole fragments
// before the page hears of the failure. A block that would leave less than the margin free on
// the disk fails as a full disk does.
BodyTarget into_recording(UniqueFd fd, std::shared_ptr<const RecordingFiles> files, std::string id) {
  auto admit = [files, id](std::size_t bytes) {
    const std::error_code error = files->room_for(id, bytes);
    if (!error) return GErrorPtr();
    const std::string reason = error == std::errc::no_space_on_device
                                   ? error.message() + " (a recording leaves a margin of the disk free)"
                                   : error.message();
    return GErrorPtr::adopt(g_error_new_literal(G_IO_ERROR, g_io_error_from_errno(error.value()), reason.c_str()));
  };
  return BodyTarget{
      .stream = GRef<GOutputStream>::adopt(g_unix_output_stream_new(fd.release(), TRUE)),
      .finish =
          [files = std::move(files), id = std::move(id)](const Responder& responder, const GError* failure) {
            if (!failure) {
              responder.resolve(nullptr);
              return;
            }
            files->cut_to_whole(id);
            responder.reject(std::string("failed to write the recording: ") + failure->message);
          },
      .admit = std::move(admit),
  };
}

class FsPlugin final : public Plugin {
 public:
  FsPlugin() : Plugin("fs") {
    add_command("create_recording", create_recording);
    add_streamed_command("write_recording", write_recording);
    add_command("remove_recording", remove_recording);
  }

  void setup(App& app) override {
    app.manage(std::make_shared<WriteScope>());
    const auto context = app.state<AppContext>();
    const std::string owner = context ? context->config.identifier : std::string("velmora-player");
    app.manage(std::make_shared<RecordingFiles>(std::filesystem::path(g_get_user_cache_dir()) / owner / "recordings"));
  }

  // A page that has gone will neither save its recordings nor let them go.
  void page_gone(App& app, std::string_view webview_label) override {
    app.state<RecordingFiles>()->release(webview_label);
  }

 private:
  // A new file for a recording, in the host's own folder: the page gets its id, never a path.
  static void create_recording(Invocation& call) {
    auto made = call.app.state<RecordingFiles>()->create(call.request.webview_label);
    if (const auto* error = std::get_if<std::error_code>(&made))
      call.responder.reject(
          "failed to create the recording's file: " +
          (*error == std::errc::too_many_files_open
               ? std::to_string(RecordingFiles::most_open) + " recordings are open, the most there may be at once"
               : error->message()));
    else
      call.responder.resolve(std::get<std::string>(made));
  }

  // A recording that failed, or that the page no longer wants: its file goes, and with it its
  // place among those held.
  static void remove_recording(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    const auto id = args.is_object() ? args.find("recording") : args.end();
    if (!args.is_object() || id == args.end() || !id->is_string()) {
      call.responder.reject("remove_recording takes {recording}, the recording's id");
      return;
    }
    if (call.app.state<RecordingFiles>()->discard(id->get_ref<const std::string&>()))
      call.responder.resolve(nullptr);
    else
      call.responder.reject("no recording " + id->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

  // The body is written into the recording's file from the byte named by the position header.
  static std::variant<BodyTarget, std::string> write_recording(Invocation& call) {
    const auto id = header(call, "recording");
    if (!id) return std::string("write_recording needs the recording header");
    const auto position = parse_position(header(call, "position").value_or(""));
    if (!position) return std::string("write_recording needs a position header of decimal digits");
    if (!has_raw_body(call)) return std::string("write_recording takes the bytes as the request body");
    auto files = call.app.state<RecordingFiles>();
    auto opened = files->open_at(*id, *position);
    if (const auto* error = std::get_if<std::error_code>(&opened)) {
      if (*error == std::errc::no_such_file_or_directory) return "no recording " + *id;
      if (*error == std::errc::invalid_seek)
        return "failed to write the recording: position " + std::to_string(*position) + " is past its end";
      return "failed to write the recording: " + error->message();
    }
    return into_recording(std::move(std::get<UniqueFd>(opened)), std::move(files), *id);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace velmora
