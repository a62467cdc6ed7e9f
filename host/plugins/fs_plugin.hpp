#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// Writes the files the user chose in a save dialog, and the files recordings are made in.
std::unique_ptr<Plugin> make_fs_plugin();

}  // namespace velmora
