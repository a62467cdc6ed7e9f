#include "host/framework/error_log.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(ErrorLog, WritesARepeatedLineAtMostOnceASecondAndCountsWhatItLeftOut) {
  ErrorLog log("velmora-player");
  const auto start = ErrorLog::Clock::time_point() + 100s;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 500; ++i) log.write_throttled("wrong key", "dropped a request", start + i * 1ms);
  log.write_throttled("download", "refused a download", start + 10ms);
  log.write_throttled("wrong key", "dropped a request", start + 1200ms);
  log.write_throttled("wrong key", "dropped a request", start + 2300ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora-player: dropped a request\n"
            "velmora-player: refused a download\n"
            "velmora-player: dropped a request (and 499 more like it left out)\n"
            "velmora-player: dropped a request\n");
}

}  // namespace
}  // namespace velmora
