#pragma once

#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/desktop.hpp"
#include "plugins/plinket/initialize.hpp"
#include "plugins/plinket/record_reader.hpp"
#include "plugins/plinket/state.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::plinket {

// Synchronous commands answer inside the IPC dispatch; asynchronous ones run as tasks.
enum class Execution { sync, async };

// Arguments that could not be read: the host refuses the call with this text, before the
// command's body runs.
struct ArgumentError {
  std::string message;
  bool operator==(const ArgumentError&) const = default;
};

using CommandResult = std::variant<nlohmann::ordered_json, AdError, ArgumentError>;

struct CommandContext {
  SharedState& state;
  const Admob& backend;
  EventSink emit;
};

// A body gets the tokens of the call's whole argument object; only `options` is ever read.
using CommandBody = CommandResult (*)(CommandContext& context, std::string_view command,
                                      std::span<const JsonToken> arguments);

struct Command {
  std::string_view name;
  Execution execution;
  CommandBody body;
};

extern const std::array<Command, 22> commands;

// Runs a command with the JSON text of its call's arguments (an empty text is no arguments).
CommandResult run_command(const Command& command, CommandContext& context, std::string_view arguments_text);

}  // namespace velmora::plinket
