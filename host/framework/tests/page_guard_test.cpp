#include "host/framework/page_guard.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(JudgeNavigation, KeepsWindowsOnTheApplicationsOwnPages) {
  constexpr std::string_view own = "velmora://localhost";
  const struct {
    std::string_view url;
    bool link;
    Navigation verdict;
  } cases[] = {
      {"velmora://localhost/index.html", false, Navigation::allow},
      {"VELMORA://LOCALHOST/index.html?x#y", true, Navigation::allow},
      {"velmora://localhost", false, Navigation::allow},
      {"velmora://localhost.example/index.html", false, Navigation::refuse},
      {"velmora://localhost.example/index.html", true, Navigation::hand_over},
      {"https://velmora.kestrune.com/", true, Navigation::hand_over},
      {"https://velmora.kestrune.com/", false, Navigation::refuse},
      {"mailto:a@b.example", true, Navigation::hand_over},
      {"file:///etc/passwd", false, Navigation::refuse},
      {"data:text/html,<p>x</p>", false, Navigation::refuse},
      {"about:blank#velmora://localhost", false, Navigation::refuse},
      {"javascript:alert(1)//velmora://localhost", false, Navigation::refuse},
      {"", false, Navigation::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.url, own, c.link), c.verdict) << c.url;
  EXPECT_EQ(judge_navigation("", "", false), Navigation::refuse);
}

}  // namespace
}  // namespace velmora
