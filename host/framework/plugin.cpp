/*
 * Runs a plugin's commands by mode. Main-thread commands run inline, task-pool commands move their
 * invocation into a shared pointer for a worker, and streamed ones are refused. Exceptions become
 * refusals.
 */
#include "host/framework/plugin.hpp"

#include "host/framework/app.hpp"

#include <memory>

namespace velmora {

bool Plugin::dispatch(std::string_view command, Invocation&& invocation) const {
  const Entry* entry = this->command(command);
  if (!entry) return false;
  run(*entry, std::move(invocation));
  return true;
}

void Plugin::run(const Entry& entry, Invocation&& invocation) {
  switch (entry.mode) {
    case Mode::main_thread:
      refusing_exceptions(invocation.responder, [&] { entry.run(invocation); });
      return;
    case Mode::task_pool: {
      App& app = invocation.app;
      // The entry's function is copied into the task, so the task does not need the Entry to
      // outlive the dispatch.
      app.spawn([run = entry.run, call = std::make_shared<Invocation>(std::move(invocation))] {
        refusing_exceptions(call->responder, [&] { run(*call); });
      });
      return;
    }
    case Mode::streamed:
      invocation.responder.reject("the command takes its body as a stream");
      return;
  }
}

}  // namespace velmora
