#pragma once

#include <string>
#include <string_view>

namespace velmora {

// "%xx" escapes become bytes; a "%" not followed by two hex digits stays as it is.
// The result is bytes, not checked to be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace velmora
