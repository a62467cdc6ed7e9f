#pragma once

#include "host/framework/app_settings.hpp"
#include "host/framework/invocation.hpp"
#include "host/framework/plugin.hpp"
#include "host/framework/task_pool.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace velmora {

// Managed state: one value per type.
using ManagedStates = std::map<std::type_index, std::shared_ptr<void>>;

// What a test build may switch on; the shipped program uses none of it.
struct TestHooks {
  bool automation = false;  // a WebDriver session may take the main web view
  std::string page_script;  // added to every page after the plugins' scripts
};

// Assembles the application: the bridge script, the plugins in order and the handler for
// the application's own commands.
class AppBuilder {
 public:
  explicit AppBuilder(std::string invoke_key, std::string bridge_script);

  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& invoke_handler(InvokeHandler handler);
  // State the program hands over; the application owns it until the process ends. It is in
  // place before any plugin's setup runs; the first value of a type wins.
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    states_.try_emplace(std::type_index(typeid(T)), std::move(value));
    return *this;
  }

  // Creates the windows and their web views and runs the event loop; the process ends inside
  // the loop with the exit request's code. Throws std::runtime_error when building fails.
  [[noreturn]] void run(AppSettings settings, TestHooks hooks = {});

 private:
  std::string invoke_key_;
  std::string bridge_script_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  ManagedStates states_;
};

// The running application as commands see it.
class App {
 public:
  virtual ~App() = default;

  // Managed state: one value per type; the first registration of a type wins.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    states_.try_emplace(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    const auto found = states_.find(std::type_index(typeid(T)));
    return found == states_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

  // Delivers an event to the listeners of every web view. False when a page has left so many
  // events unfetched that this one was dropped for it (known at once on the main thread; from
  // another thread the drop is only written to the error stream).
  virtual bool emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // Posts an exit with this code to the event loop; false when the loop is already gone.
  virtual bool request_exit(int code) = 0;
  // Releases what the application holds and ends the process at once.
  [[noreturn]] virtual void exit_now(int code) = 0;
  virtual void spawn(std::function<void()> task) = 0;
  virtual GtkWindow* window(std::string_view label) const = 0;

 protected:
  explicit App(ManagedStates states) : states_(std::move(states)) {}

 private:
  ManagedStates states_;
};

}  // namespace velmora
