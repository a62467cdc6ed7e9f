#include "host/framework/start_marks.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace velmora {
namespace {

TEST(StartMarks, SayEachStepWithItsTimeSinceTheProcessBeganOnlyWhereDebugMessagesNameTheProgram) {
  g_setenv("G_MESSAGES_DEBUG", "velmora-player", TRUE);
  ::testing::internal::CaptureStderr();
  start_mark("velmora-player", "first step");
  start_mark("velmora-player", "second step");
  start_mark("another-program", "not ours");
  const std::string said = ::testing::internal::GetCapturedStderr();

  g_setenv("G_MESSAGES_DEBUG", "", TRUE);
  ::testing::internal::CaptureStderr();
  start_mark("velmora-player", "unseen");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  std::smatch found;
  ASSERT_TRUE(std::regex_match(said, found,
                               std::regex("velmora-player: start: first step at ([0-9.]+) ms\n"
                                          "velmora-player: start: second step at ([0-9.]+) ms\n")))
      << said;
  const double first = std::stod(found[1]);
  const double second = std::stod(found[2]);
  // The process began before the test (the start time's clock ticks are 10 ms apart at most).
  EXPECT_GT(first, -10.0);
  EXPECT_LE(first, second);
  // A test binary that has run for an hour is a hang, not a slow start.
  EXPECT_LT(second, 3'600'000.0);
}

}  // namespace
}  // namespace velmora
