#include "host/plugins/dialog_plugin.hpp"

#include "host/framework/app.hpp"
#include "host/framework/gobject_ref.hpp"
#include "host/plugins/plugin_scripts.hpp"
#include "host/plugins/write_scope.hpp"

#include <filesystem>

namespace velmora {
namespace {

struct PendingSave {
  GRef<GtkFileChooserNative> chooser;
  Responder responder;
  std::shared_ptr<WriteScope> scope;
};

void apply_options(GtkFileChooser* chooser, const nlohmann::json& options) {
  if (!options.is_object()) return;
  if (const auto path = options.value("defaultPath", nlohmann::json()); path.is_string()) {
    const std::filesystem::path proposed(path.get<std::string>());
    if (proposed.is_absolute() && std::filesystem::is_directory(proposed.parent_path())) {
      auto folder = GRef<GFile>::adopt(g_file_new_for_path(proposed.parent_path().c_str()));
      gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
    }
    if (proposed.has_filename()) gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
  }
  if (const auto filters = options.value("filters", nlohmann::json()); filters.is_array()) {
    for (const auto& item : filters) {
      if (!item.is_object()) continue;
      const auto filter = GRef<GtkFileFilter>::adopt(gtk_file_filter_new());
      if (const auto name = item.value("name", nlohmann::json()); name.is_string())
        gtk_file_filter_set_name(filter.get(), name.get<std::string>().c_str());
      if (const auto extensions = item.value("extensions", nlohmann::json()); extensions.is_array())
        for (const auto& extension : extensions)
          if (extension.is_string()) gtk_file_filter_add_suffix(filter.get(), extension.get<std::string>().c_str());
      gtk_file_chooser_add_filter(chooser, filter.get());
    }
  }
}

void on_save_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The pending save holds the dialog's only reference: taking it back frees the dialog.
  const auto pending = take_from_glib<PendingSave>(data);
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    const auto file = GRef<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
    const auto path = GCharPtr::adopt(file ? g_file_get_path(file.get()) : nullptr);
    if (path) {
      pending->scope->admit(path.get());
      answer = path.get();
    }
  }
  gtk_native_dialog_destroy(dialog);
  pending->responder.resolve(std::move(answer));
}

class DialogPlugin final : public Plugin {
 public:
  DialogPlugin() : Plugin("dialog", scripts::dialog_plugin) { add_command("save", save); }

  void setup(App& app) override { app.manage(std::make_shared<WriteScope>()); }

 private:
  // Shown without blocking the event loop; the answer follows the user's choice.
  static void save(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    const nlohmann::json options = args.is_object() ? args.value("options", nlohmann::json::object()) : nlohmann::json();
    const nlohmann::json title = options.is_object() ? options.value("title", nlohmann::json()) : nlohmann::json();
    auto chooser = GRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        title.is_string() ? title.get<std::string>().c_str() : "Save File", call.app.window(call.request.window_label),
        GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(chooser.get());
    gtk_native_dialog_set_modal(dialog, TRUE);
    apply_options(GTK_FILE_CHOOSER(dialog), options);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response),
                     give_to_glib(std::make_unique<PendingSave>(
                         PendingSave{std::move(chooser), call.responder, call.app.state<WriteScope>()})));
    gtk_native_dialog_show(dialog);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace velmora
