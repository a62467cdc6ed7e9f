#pragma once

#include "host/framework/invocation.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

class App;

// A named set of commands with an optional script added to every page.
class Plugin {
 public:
  using Command = std::function<void(Invocation&)>;

  explicit Plugin(std::string name, std::string_view global_script = {})
      : name_(std::move(name)), global_script_(global_script) {}
  virtual ~Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& name() const { return name_; }
  std::string_view global_script() const { return global_script_; }

  // Runs once when the application is built, before any window exists.
  virtual void setup(App&) {}

  // Runs the command on the main thread or, for an asynchronous one, on the task pool.
  // False when the plugin has no command of that name.
  bool dispatch(std::string_view command, Invocation&& invocation);

 protected:
  void add_command(std::string name, Command run) { commands_.emplace(std::move(name), Entry{std::move(run), false}); }
  void add_async_command(std::string name, Command run) {
    commands_.emplace(std::move(name), Entry{std::move(run), true});
  }

 private:
  struct Entry {
    Command run;
    bool async;
  };
  std::string name_;
  std::string_view global_script_;
  std::map<std::string, Entry, std::less<>> commands_;
};

}  // namespace velmora
