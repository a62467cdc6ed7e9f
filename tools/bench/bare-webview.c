/* A bare WebKitGTK window with an empty page: the yardstick for the player's start-up. It
   draws the way the player's host does (software, no GL compositing), opens one 1280 x 800
   window and prints the wall-clock time in milliseconds of the page's first frame (taken in
   its animation callback, as the player's benchmark takes the player's), then quits. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit/webkit.h>

static const char page[] =
    "<!doctype html><html><body style='background:#121110'><script>"
    "requestAnimationFrame(() => webkit.messageHandlers.painted.postMessage(Date.now()));"
    "</script></body></html>";

static void painted(WebKitUserContentManager *manager, JSCValue *value, gpointer app) {
  (void)manager;
  printf("%.0f\n", jsc_value_to_double(value));
  fflush(stdout);
  g_application_quit(G_APPLICATION(app));
}

static void activate(GtkApplication *app, gpointer data) {
  (void)data;
  GtkWidget *window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget *view = webkit_web_view_new();
  WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  webkit_user_content_manager_register_script_message_handler(manager, "painted", NULL);
  g_signal_connect(manager, "script-message-received::painted", G_CALLBACK(painted), app);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  GtkApplication *app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
