// The framework's own commands' arguments as a page sends them: the body's checks, the parse and
// each command's reader, then the copy and the text that an emitted event's delivery makes. No
// crash, no overflow of the stack; whatever is let through is within the depth limit.
#include "host/framework/command_arguments.hpp"
#include "host/fuzz/arguments_input.hpp"

#include <utility>

namespace {

// How deeply the value nests, counted without recursion.
std::size_t depth_of(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *item) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  using fuzz::expect;
  const auto input = fuzz::sent_arguments(data, size);
  if (!input) return 0;
  const std::string& body = input->body;
  const ipc::Arguments& arguments = input->arguments;
  expect(depth_of(arguments.json) <= ipc::max_json_depth, "arguments nested too deeply are refused", body);

  if (const auto read = read_emit_arguments(arguments.json); const auto* emit = std::get_if<EmitArguments>(&read)) {
    // What the event's delivery does with it: a message holding a copy, written out as text.
    const nlohmann::ordered_json message{{"event", emit->event}, {"payload", emit->payload}};
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    expect(nlohmann::json::accept(text), "a delivered event is JSON", body);
  }
  if (const auto read = read_fullscreen_arguments(arguments.json);
      const auto* fullscreen = std::get_if<FullscreenArguments>(&read)) {
    expect(arguments.json.at("label") == fullscreen->label && arguments.json.at("value") == fullscreen->value,
           "the label and the value are those sent", body);
  }
  return 0;
}
