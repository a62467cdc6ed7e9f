#include "host/framework/start_marks.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace velmora {
namespace {

// The process's start in microseconds since boot: field 22 of /proc/self/stat, in clock ticks
// (the name in field 2 may hold blanks but ends at the last ')'). Counted from the process's
// start rather than from main, the marks include loading the libraries and line up with a
// benchmark's own time from spawning the program.
std::optional<double> process_start_us() {
  std::ifstream file("/proc/self/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 > line.size()) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 2));
  std::string field;
  for (int i = 3; i < 22; ++i) fields >> field;
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The clock the start time is counted on (the monotonic clock stops while the machine sleeps).
double boot_clock_us() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

}  // namespace

void start_mark(std::string_view domain, std::string_view step) {
  const std::string name(domain);
  if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, name.c_str())) return;
  static const std::optional<double> started = process_start_us();
  if (!started) return;
  std::fprintf(stderr, "%s: start: %.*s at %.1f ms\n", name.c_str(), static_cast<int>(step.size()), step.data(),
               (boot_clock_us() - *started) / 1e3);
}

}  // namespace velmora
