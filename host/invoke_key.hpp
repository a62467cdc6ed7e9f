#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// Writes 16 bytes as 20 Z85 digits: four big-endian 32-bit groups, five digits each,
// most significant digit first.
std::string z85_key_text(std::span<const std::uint8_t, 16> bytes);

// A fresh per-run key for the IPC bridge, from the kernel's random source.
// Throws std::system_error when the random source cannot be read.
std::string make_invoke_key();

}  // namespace velmora
