#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

// The bytes of a binary body that the message channel carries as a script array of whole
// numbers from 0 to 255, read from the value the web view handed over and never written out
// as text. An array of more than `limit` elements is refused by its length; a hole or an
// element that is not such a number is refused where it stands, so a sparse or holey array is
// refused at its first hole.
std::variant<std::vector<std::uint8_t>, std::string> script_bytes(JSCValue* body, std::uint64_t limit);

}  // namespace velmora
