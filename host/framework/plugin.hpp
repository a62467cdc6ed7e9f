#pragma once

#include "host/framework/gobject_ref.hpp"
#include "host/framework/invocation.hpp"

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

class App;

// Where the raw body of a streamed command goes. The framework writes the body into `stream`
// as it arrives and closes it; `finish` then answers the request, with the failure (or null)
// of reading, writing or closing. `admit`, if given, is asked before each block is written,
// with its size: a failure stops the body there as a failed write would.
struct BodyTarget {
  GRef<GOutputStream> stream;
  std::function<void(const Responder&, const GError* failure)> finish;
  std::function<GErrorPtr(std::size_t)> admit;
};

// A named set of commands with an optional script added to every page.
class Plugin {
 public:
  using Command = std::function<void(Invocation&)>;
  // Runs before any of the body is read: the target, or the refusal that answers the request.
  using StreamOpener = std::function<std::variant<BodyTarget, std::string>(Invocation&)>;

  enum class Mode {
    main_thread,  // runs inside the dispatch
    task_pool,    // runs on a worker of the task pool
    streamed,     // takes its raw body as a stream into a target it opens first
  };
  struct Entry {
    Mode mode;
    Command run;        // main_thread and task_pool
    StreamOpener open;  // streamed
  };

  explicit Plugin(std::string name, std::string_view global_script = {})
      : name_(std::move(name)), global_script_(global_script) {}
  virtual ~Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& name() const { return name_; }
  std::string_view global_script() const { return global_script_; }

  // Runs once when the application is built, before any window exists.
  virtual void setup(App&) {}

  // Runs on the main thread when the page shown in the web view `webview_label` has gone: another
  // page took its place (a reload or a navigation), or its web process ended. Nothing that page
  // asked for is wanted any longer, except what waits on the user.
  virtual void page_gone(App&, std::string_view /*webview_label*/) {}

  // The command of that name; null when the plugin has none.
  const Entry* command(std::string_view name) const {
    const auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
  }

  // Runs the command on the main thread or, for an asynchronous one, on the task pool; a
  // streamed command is refused here (its body comes through the framework's body reading).
  // False when the plugin has no command of that name.
  bool dispatch(std::string_view command, Invocation&& invocation) const;

  // Runs one command whose arguments are read. Any exception it lets out refuses the request.
  static void run(const Entry& entry, Invocation&& invocation);

 protected:
  void add_command(std::string name, Command run) {
    commands_.emplace(std::move(name), Entry{Mode::main_thread, std::move(run), {}});
  }
  void add_async_command(std::string name, Command run) {
    commands_.emplace(std::move(name), Entry{Mode::task_pool, std::move(run), {}});
  }
  void add_streamed_command(std::string name, StreamOpener open) {
    commands_.emplace(std::move(name), Entry{Mode::streamed, {}, std::move(open)});
  }

 private:
  std::string name_;
  std::string_view global_script_;
  std::map<std::string, Entry, std::less<>> commands_;
};

}  // namespace velmora
