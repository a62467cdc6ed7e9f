/*
 * Writes lines to stderr with the program's name in front. It throttles repeatable lines by kind,
 * keeping for each kind the time of the last line written and a count of lines dropped since then.
 */
#include "host/framework/error_log.hpp"

#include <cstdio>

namespace velmora {

void ErrorLog::write(std::string_view message) const {
  std::fprintf(stderr, "%s: %.*s\n", name_.c_str(), static_cast<int>(message.size()), message.data());
}

void ErrorLog::write_throttled(std::string_view kind, std::string_view message, Clock::time_point now) {
  auto found = throttles_.find(kind);
  if (found == throttles_.end()) {
    throttles_.emplace(std::string(kind), Throttle{now, 0});
    write(message);
    return;
  }
  Throttle& throttle = found->second;
  // A line within one second of the last one written is only counted. The last time is left
  // unchanged, so the window does not slide forward with each dropped line.
  if (now - throttle.last < std::chrono::seconds(1)) {
    ++throttle.left_out;
    return;
  }
  if (throttle.left_out == 0) {
    write(message);
  } else {
    write(std::string(message) + " (and " + std::to_string(throttle.left_out) + " more like it left out)");
  }
  throttle = {now, 0};
}

}  // namespace velmora
