#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// Native dialogs; a file chosen in the save dialog is admitted for writing.
std::unique_ptr<Plugin> make_dialog_plugin();

}  // namespace velmora
