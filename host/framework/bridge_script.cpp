/*
 * Builds the bridge script from the embedded IPC template by replacing four placeholders, each
 * exactly once.
 */
#include "host/framework/bridge_script.hpp"

#include "host/framework/embedded_scripts.hpp"
#include "host/framework/ipc_protocol.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velmora {
namespace {
// Only the first occurrence is replaced, and a missing placeholder throws logic_error instead of
// returning a half-filled script.
void fill(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at == std::string::npos) throw std::logic_error("the IPC template lacks " + std::string(placeholder));
  text.replace(at, placeholder.size(), value);
}
}  // namespace

std::string render_bridge_script(std::string_view invoke_key) {
  std::string text(scripts::ipc_bridge);
  // Filled in an order where no inserted text can hold a later placeholder.
  fill(text, "__VELMORA_OS_NAME__", nlohmann::json("linux").dump());
  // Values go in through dump() as JSON string literals, so quotes or backslashes in them stay
  // inside one script string. The encoder, by contrast, is inserted as raw script text.
  fill(text, "__VELMORA_CHANNEL_COMMAND__", nlohmann::json(ipc::channel_command).dump());
  fill(text, "__VELMORA_INVOKE_KEY__", nlohmann::json(invoke_key).dump());
  fill(text, "__VELMORA_PAYLOAD_ENCODER__", scripts::payload_encoder);
  return text;
}

}  // namespace velmora
