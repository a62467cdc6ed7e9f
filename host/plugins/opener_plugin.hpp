#pragma once

#include "host/framework/plugin.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Opens addresses inside the policy's scope in the system's default program.
std::unique_ptr<Plugin> make_opener_plugin();

// The address with its scheme (the letters before the first ":") in lower case, as schemes
// are compared in any case; anything that has no scheme as it is.
std::string with_lower_case_scheme(std::string_view url);

// A "mailto:" address without the parameters that ask a mail program to attach files; any
// other address as it is.
std::string without_mail_attachments(std::string_view url);

// Opens the address (attachments of a mail address dropped) in the desktop's default program;
// `done`, if given, gets the failure text or none.
void open_with_desktop(std::string_view url, std::function<void(std::optional<std::string>)> done = {});

}  // namespace velmora
