/*
 * Reads the save command's JSON arguments into SaveOptions, keeping each field that is present and
 * of the right type. When the arguments or their "options" are not objects, the result is empty
 * options rather than a refusal. A recording that is present, not null and not text is the only
 * refusal.
 */
#include "host/plugins/save_options.hpp"

namespace velmora {
namespace {

std::optional<std::string> text_of(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::variant<SaveOptions, std::string> read_save_arguments(const nlohmann::json& arguments) {
  SaveOptions read;
  if (!arguments.is_object()) return read;
  const auto options = arguments.find("options");
  if (options == arguments.end() || !options->is_object()) return read;
  // A null recording counts as none. A number such as 5 is refused as "no recording 5".
  if (const auto recording = options->find("recording"); recording != options->end() && !recording->is_null()) {
    if (!recording->is_string())
      return "no recording " + recording->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    read.recording = recording->get<std::string>();
  }
  read.title = text_of(*options, "title");
  read.default_path = text_of(*options, "defaultPath");
  if (const auto filters = options->find("filters"); filters != options->end() && filters->is_array()) {
    for (const auto& item : *filters) {
      if (!item.is_object()) continue;
      // A filter object is kept even when it has no name or extensions. Extensions that are not
      // text are skipped.
      SaveFilter filter{text_of(item, "name"), {}};
      if (const auto extensions = item.find("extensions"); extensions != item.end() && extensions->is_array())
        for (const auto& extension : *extensions)
          if (extension.is_string()) filter.extensions.push_back(extension.get<std::string>());
      read.filters.push_back(std::move(filter));
    }
  }
  return read;
}

}  // namespace velmora
