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

// A "mailto:" address without the parameters that ask a mail program to attach files; any
// other address as it is.
std::string without_mail_attachments(std::string_view url);

// Opens the address (attachments of a mail address dropped) in the desktop's default program;
// `done`, if given, gets the failure text or none.
void open_with_desktop(std::string_view url, std::function<void(std::optional<std::string>)> done = {});

}  // namespace velmora
