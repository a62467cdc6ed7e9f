#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

// Lines on the error stream, each prefixed with the program's name. Main thread only.
class ErrorLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ErrorLog(std::string name) : name_(std::move(name)) {}

  void write(std::string_view message) const;

  // For lines a page can cause at will (a request with a wrong key, a refused download): at
  // most one a second of each kind; the next line written says how many were left out.
  void write_throttled(std::string_view kind, std::string_view message, Clock::time_point now = Clock::now());

 private:
  struct Throttle {
    Clock::time_point last;
    std::size_t left_out = 0;
  };
  std::string name_;
  std::map<std::string, Throttle, std::less<>> throttles_;
};

}  // namespace velmora
