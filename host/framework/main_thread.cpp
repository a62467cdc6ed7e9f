#include "host/framework/main_thread.hpp"

#include "host/framework/gobject_ref.hpp"

#include <glib.h>

#include <memory>
#include <thread>

namespace velmora {
namespace {

// Set while the program's static objects are made, before main() starts: on the main thread.
// Ownership of the GLib context would not do: nobody holds it once the loop has quit, and then
// GLib runs an invoked function on whichever thread asks.
const std::thread::id main_thread_id = std::this_thread::get_id();

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void run_on_main(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return;
  }
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      give_to_glib(std::make_unique<Task>(std::move(task))), free_from_glib<Task>);
}

}  // namespace velmora
