#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The script added to every page: the IPC template filled with the payload encoder, the
// operating system's name, the channel-data command and the run's key.
std::string render_bridge_script(std::string_view invoke_key);

}  // namespace velmora
