#include "host/framework/plugin.hpp"

#include "host/framework/app.hpp"

#include <memory>

namespace velmora {

bool Plugin::dispatch(std::string_view command, Invocation&& invocation) {
  const auto found = commands_.find(command);
  if (found == commands_.end()) return false;
  const Entry& entry = found->second;
  if (!entry.async) {
    entry.run(invocation);
    return true;
  }
  App& app = invocation.app;
  app.spawn([run = entry.run, call = std::make_shared<Invocation>(std::move(invocation))] { run(*call); });
  return true;
}

}  // namespace velmora
