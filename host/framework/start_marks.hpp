#pragma once

#include <string_view>

namespace velmora {

// Where a start's time goes: a step with the milliseconds since the process began, written to
// the error stream where G_MESSAGES_DEBUG names the program's log domain (or "all").
void start_mark(std::string_view domain, std::string_view step);

}  // namespace velmora
