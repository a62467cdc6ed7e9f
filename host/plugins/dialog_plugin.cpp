#include "host/plugins/dialog_plugin.hpp"

#include "host/framework/app.hpp"
#include "host/framework/gobject_ref.hpp"
#include "host/plugins/plugin_scripts.hpp"
#include "host/plugins/recording_files.hpp"
#include "host/plugins/save_options.hpp"
#include "host/plugins/write_scope.hpp"

#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>

namespace velmora {
namespace {

struct SaveRequest {
  Responder responder;
  SaveOptions options;
  std::string window_label;
};

// One save dialog at a time: a request made while one is open waits for it to be answered, so
// that no recording is lost to a dialog shown over another.
class SaveDialogs {
 public:
  void request(App& app, SaveRequest save) {
    waiting_.push_back(std::move(save));
    if (!showing_) show_next(app);
  }
  void answered(App& app) {
    showing_ = false;
    show_next(app);
  }

 private:
  void show_next(App& app);

  std::deque<SaveRequest> waiting_;
  bool showing_ = false;
};

struct PendingSave {
  GRef<GtkFileChooserNative> chooser;
  Responder responder;
  App* app;
  std::shared_ptr<SaveDialogs> dialogs;
  std::optional<std::string> recording;
};

// Why the chosen path did not receive the recording, which is still held: the page may offer it
// again, and the user choose another place.
nlohmann::json not_saved(std::string_view path, std::string_view reason) {
  return {{"code", "not-saved"}, {"message", "failed to save " + std::string(path) + ": " + std::string(reason)}};
}

// The recording's file goes to the chosen path on a worker, since a copy to another file
// system takes a while; the answer is the path once the file is there. Cancelled, it is removed.
void hand_over_recording(App& app, const PendingSave& pending, const char* chosen) {
  const auto files = app.state<RecordingFiles>();
  const std::string& id = *pending.recording;
  if (!chosen) {
    files->discard(id);
    pending.responder.resolve(nullptr);
    return;
  }
  const auto target = app.state<WriteScope>()->admitted(chosen);
  if (!target) {
    files->withdraw(id);
    pending.responder.reject(not_saved(chosen, "the folder cannot be opened"));
    return;
  }
  app.spawn([files, target = *target, id, responder = pending.responder, path = std::string(chosen)] {
    if (const auto error = files->keep(id, target))
      responder.reject(files->contains(id) ? not_saved(path, error.message())
                                           : nlohmann::json("failed to save " + path + ": " + error.message()));
    else
      responder.resolve(path);
  });
}

// The desktop's folder for the user's videos; the home folder where there is none.
std::filesystem::path videos_folder() {
  std::error_code error;
  const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  if (videos && std::filesystem::is_directory(videos, error)) return videos;
  return g_get_home_dir();
}

// The proposed folder and name. The page's text may name anything (too long, a loop of links,
// an unreadable folder): where it names no folder that can be used (a recording proposes a name
// only), the dialog starts in the videos folder, not in the program's working directory.
void apply_options(GtkFileChooser* chooser, const SaveOptions& options) {
  const std::filesystem::path proposed(options.default_path.value_or(""));
  std::error_code error;
  const bool own_folder = proposed.is_absolute() && std::filesystem::is_directory(proposed.parent_path(), error);
  const auto folder =
      GRef<GFile>::adopt(g_file_new_for_path((own_folder ? proposed.parent_path() : videos_folder()).c_str()));
  gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
  if (proposed.has_filename()) gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
  for (const SaveFilter& item : options.filters) {
    const auto filter = GRef<GtkFileFilter>::adopt(gtk_file_filter_new());
    if (item.name) gtk_file_filter_set_name(filter.get(), item.name->c_str());
    for (const std::string& extension : item.extensions) gtk_file_filter_add_suffix(filter.get(), extension.c_str());
    gtk_file_chooser_add_filter(chooser, filter.get());
  }
}

void on_save_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The pending save holds the dialog's only reference: taking it back frees the dialog.
  const auto pending = take_from_glib<PendingSave>(data);
  GCharPtr path;
  if (response == GTK_RESPONSE_ACCEPT) {
    const auto file = GRef<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
    path = GCharPtr::adopt(file ? g_file_get_path(file.get()) : nullptr);
    if (path) pending->app->state<WriteScope>()->admit(path.get());
  }
  gtk_native_dialog_destroy(dialog);
  if (pending->recording)
    hand_over_recording(*pending->app, *pending, path.get());
  else
    pending->responder.resolve(path ? nlohmann::json(path.get()) : nlohmann::json(nullptr));
  pending->dialogs->answered(*pending->app);
}

void SaveDialogs::show_next(App& app) {
  if (waiting_.empty()) return;
  SaveRequest save = std::move(waiting_.front());
  waiting_.pop_front();
  showing_ = true;
  const SaveOptions& options = save.options;
  auto chooser = GRef<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(options.title ? options.title->c_str() : "Save File", app.window(save.window_label),
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(chooser.get());
  gtk_native_dialog_set_modal(dialog, TRUE);
  apply_options(GTK_FILE_CHOOSER(dialog), options);
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response),
                   give_to_glib(std::make_unique<PendingSave>(PendingSave{std::move(chooser), std::move(save.responder),
                                                                          &app, app.state<SaveDialogs>(),
                                                                          std::move(save.options.recording)})));
  gtk_native_dialog_show(dialog);
}

class DialogPlugin final : public Plugin {
 public:
  DialogPlugin() : Plugin("dialog", scripts::dialog_plugin) { add_command("save", save); }

  void setup(App& app) override {
    app.manage(std::make_shared<WriteScope>());
    app.manage(std::make_shared<SaveDialogs>());
  }

 private:
  // Shown without blocking the event loop; the answer follows the user's choice. With the
  // option `recording`, that recording's file is what the chosen path receives; the answer is
  // then the path, null when cancelled (the recording is removed), or a failure.
  static void save(Invocation& call) {
    auto read = read_save_arguments(call.request.arguments.json);
    if (auto* refusal = std::get_if<std::string>(&read)) {
      call.responder.reject(std::move(*refusal));
      return;
    }
    SaveOptions& options = std::get<SaveOptions>(read);
    if (options.recording) {
      const auto files = call.app.state<RecordingFiles>();
      if (!files || !files->offer(*options.recording)) {
        call.responder.reject(
            "no recording " +
            nlohmann::json(*options.recording).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
      }
    }
    call.app.state<SaveDialogs>()->request(call.app,
                                           SaveRequest{call.responder, std::move(options), call.request.window_label});
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace velmora
