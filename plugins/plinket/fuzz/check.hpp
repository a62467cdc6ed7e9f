#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::plinket::fuzz {

// Stops the run with the broken property and the input that broke it.
inline void check(bool holds, std::string_view property, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "broken: %.*s\ninput: %.*s\n", static_cast<int>(property.size()), property.data(),
               static_cast<int>(input.size()), input.data());
  std::abort();
}

}  // namespace velmora::plinket::fuzz
