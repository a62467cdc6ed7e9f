/*
 * Checks the shape of the emit and set_fullscreen arguments and copies them into typed structs.
 * When a member is missing or has the wrong type, it returns the refusal text instead.
 */
#include "host/framework/command_arguments.hpp"

namespace velmora {
namespace {

// The member's value, or null when the object lacks it.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  // The reference returned outlives the call, so the null it points to for an absent member must
  // be static.
  static const nlohmann::json none;
  const auto found = object.find(key);
  return found == object.end() ? none : *found;
}

}  // namespace

std::variant<EmitArguments, std::string> read_emit_arguments(const nlohmann::json& arguments) {
  if (!arguments.is_object() || !member(arguments, "event").is_string())
    return std::string("emit takes an event name and an optional payload");
  // A missing payload reads as null, so an emit that gives only an event name is accepted.
  return EmitArguments{member(arguments, "event").get<std::string>(), member(arguments, "payload")};
}

std::variant<FullscreenArguments, std::string> read_fullscreen_arguments(const nlohmann::json& arguments) {
  if (!arguments.is_object() || !member(arguments, "label").is_string() || !member(arguments, "value").is_boolean())
    return std::string("set_fullscreen takes a window label and a boolean value");
  return FullscreenArguments{member(arguments, "label").get<std::string>(), member(arguments, "value").get<bool>()};
}

}  // namespace velmora
