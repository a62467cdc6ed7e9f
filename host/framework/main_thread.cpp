#include "host/framework/main_thread.hpp"

#include "host/framework/gobject_ref.hpp"

#include <glib.h>

#include <memory>

namespace velmora {

void run_on_main(std::function<void()> task) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    task();
    return;
  }
  using Task = std::function<void()>;
  g_main_context_invoke_full(
      main, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      give_to_glib(std::make_unique<Task>(std::move(task))), free_from_glib<Task>);
}

}  // namespace velmora
