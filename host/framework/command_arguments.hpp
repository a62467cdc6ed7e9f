#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

// How the framework's own commands read their JSON arguments: pure, so that the readers are
// tested and fuzzed apart from the window and the web views they act on.
namespace velmora {

struct EmitArguments {
  std::string event;
  nlohmann::ordered_json payload;  // null when none was sent
};

struct FullscreenArguments {
  std::string label;
  bool value = false;
};

// The arguments, or the refusal that answers the request.
std::variant<EmitArguments, std::string> read_emit_arguments(const nlohmann::json& arguments);
std::variant<FullscreenArguments, std::string> read_fullscreen_arguments(const nlohmann::json& arguments);

}  // namespace velmora
