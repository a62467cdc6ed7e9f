/*
 * Replaces WebKit's file chooser with a native GTK open dialog filtered by the application's file
 * filter. on_run_file_chooser builds a dialog for each request and gives GLib a PendingChoice
 * holding the dialog and a reference to the request. on_response takes that back, gathers the
 * local paths chosen, then closes the dialog and either selects those paths on the request or
 * cancels it.
 */
#include "host/framework/file_chooser.hpp"

#include "host/framework/gobject_ref.hpp"

#include <memory>
#include <vector>

namespace velmora {
namespace {

struct PendingChoice {
  GRef<GtkFileChooserNative> chooser;
  GRef<WebKitFileChooserRequest> request;
};

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The pending choice holds the dialog's only reference: taking it back frees the dialog.
  const auto pending = take_from_glib<PendingChoice>(data);
  std::vector<GCharPtr> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    const auto files = GRef<GListModel>::adopt(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
    for (guint i = 0; i < g_list_model_get_n_items(files.get()); ++i) {
      const auto file = GRef<GFile>::adopt(G_FILE(g_list_model_get_item(files.get(), i)));
      // A file for which g_file_get_path returns null has no local path and is skipped.
      if (auto path = GCharPtr::adopt(g_file_get_path(file.get()))) paths.push_back(std::move(path));
    }
  }
  gtk_native_dialog_destroy(dialog);
  // Cancelling, or a choice with no local file, changes nothing on the page.
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(pending->request.get());
    return;
  }
  std::vector<const gchar*> names;
  for (const auto& path : paths) names.push_back(path.get());
  // WebKit takes a null-terminated array. The strings stay owned by paths, which lives until the
  // end of the function.
  names.push_back(nullptr);
  webkit_file_chooser_request_select_files(pending->request.get(), names.data());
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  const auto& wanted = *static_cast<const FileFilter*>(data);
  // The dialog's parent is the view's root window, so the modal dialog belongs to it.
  GtkWindow* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
  auto chooser = GRef<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new("Open File", parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser.get());
  gtk_file_chooser_set_select_multiple(files, webkit_file_chooser_request_get_select_multiple(request));
  const auto filter = GRef<GtkFileFilter>::adopt(gtk_file_filter_new());
  gtk_file_filter_set_name(filter.get(), wanted.name.c_str());
  // A suffix matches in any letter case.
  for (const std::string& suffix : wanted.suffixes) gtk_file_filter_add_suffix(filter.get(), suffix.c_str());
  gtk_file_chooser_add_filter(files, filter.get());
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(chooser.get());
  gtk_native_dialog_set_modal(dialog, TRUE);
  // No destroy notify is given here: the PendingChoice is freed only when on_response runs and
  // takes it back.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response),
                   give_to_glib(std::make_unique<PendingChoice>(
                       PendingChoice{std::move(chooser), GRef<WebKitFileChooserRequest>::share(request)})));
  gtk_native_dialog_show(dialog);
  // TRUE tells WebKit the request is handled here, so WebKit shows no dialog of its own.
  return TRUE;
}

}  // namespace

void choose_files_natively(WebKitWebView* view, const FileFilter& filter) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), const_cast<FileFilter*>(&filter));
}

}  // namespace velmora
