#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

// How the save dialog's command reads its JSON arguments: pure, so that the reader is tested
// and fuzzed apart from the dialog it shows.
namespace velmora {

struct SaveFilter {
  std::optional<std::string> name;
  std::vector<std::string> extensions;
};

struct SaveOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // the proposed folder and name
  std::vector<SaveFilter> filters;
  std::optional<std::string> recording;  // the recording whose file the chosen path receives
};

// The options (what is not of the right type is left out), or the refusal that answers the
// request: a recording named by anything but a text.
std::variant<SaveOptions, std::string> read_save_arguments(const nlohmann::json& arguments);

}  // namespace velmora
