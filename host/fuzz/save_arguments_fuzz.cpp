// The save dialog's arguments as a page sends them: the body's checks, the parse and the
// command's reader. No crash, no overflow of the stack; what the reader keeps is what was sent.
#include "host/fuzz/arguments_input.hpp"
#include "host/plugins/save_options.hpp"

// Inputs refused by the body checks or the parse are skipped. The rest are compared field by field
// with what read_save_arguments keeps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  using fuzz::expect;
  const auto input = fuzz::sent_arguments(data, size);
  if (!input) return 0;
  const std::string& body = input->body;
  const ipc::Arguments& arguments = input->arguments;

  const nlohmann::json& sent = arguments.json;
  // Only an object under "options" in an object body counts. Anything else means no options were
  // sent.
  const nlohmann::json* options =
      sent.is_object() && sent.contains("options") && sent["options"].is_object() ? &sent["options"] : nullptr;
  // Yields the sent value only when it is text, so a number or an object under the key counts as
  // not sent.
  const auto sent_text = [&](const char* key) -> const nlohmann::json* {
    return options && options->contains(key) && (*options)[key].is_string() ? &(*options)[key] : nullptr;
  };
  auto read = read_save_arguments(sent);
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    // A refusal is expected only for a recording that is present, not null and not text. No other
    // key may cause one.
    expect(options && options->contains("recording") && !(*options)["recording"].is_null() && !sent_text("recording"),
           "only a recording named by anything but a text is refused", body);
    expect(refusal->starts_with("no recording "), "the refusal names the recording", body);
    return 0;
  }
  const SaveOptions& read_options = std::get<SaveOptions>(read);
  // A kept field must equal the sent text, and must be empty when the key was absent or not text.
  // For example, a numeric title must be dropped, not converted.
  const auto same = [&](const std::optional<std::string>& kept, const char* key) {
    const nlohmann::json* given = sent_text(key);
    return given ? kept == given->get_ref<const std::string&>() : !kept;
  };
  expect(same(read_options.title, "title") && same(read_options.default_path, "defaultPath") &&
             same(read_options.recording, "recording"),
         "the title, the proposed path and the recording are the texts sent", body);
  // Counts only the object entries of the filters array. Strings, numbers or nulls inside it must
  // be skipped by the reader.
  std::size_t filters = 0;
  if (options && options->contains("filters") && (*options)["filters"].is_array())
    for (const auto& item : (*options)["filters"]) filters += item.is_object() ? 1 : 0;
  expect(read_options.filters.size() == filters, "every filter object is kept, nothing else", body);
  return 0;
}
