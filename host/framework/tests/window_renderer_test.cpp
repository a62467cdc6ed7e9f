#include "host/framework/window_renderer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace velmora {
namespace {

TEST(WindowRenderer, TellsSoftwareRasterisersFromHardware) {
  struct Case {
    std::string_view gl_renderer;
    bool software;
  };
  for (const Case& c : {
           Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
           Case{"softpipe", true},
           Case{"Mesa Offscreen swrast", true},
           Case{"Software Rasterizer", true},
           Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
           Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
           Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
       }) {
    EXPECT_EQ(is_software_rasteriser(c.gl_renderer), c.software) << c.gl_renderer;
  }
}

TEST(WindowRenderer, TakesGlWhereThereIsAnyAndCairoWithout) {
  struct Case {
    std::optional<std::string_view> gl_renderer;
    std::string_view name;
    std::string_view reason_starts;
  };
  for (const Case& c : {
           Case{std::nullopt, "cairo", "no GL context"},
           Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "gl", "software GL (llvmpipe (LLVM 15.0.6, 256 bits))"},
           Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "gl",
                "hardware GL (Mesa Intel(R) UHD Graphics 620 (KBL GT2))"},
       }) {
    const WindowRenderer chosen = renderer_for(c.gl_renderer);
    EXPECT_EQ(chosen.name, c.name) << c.gl_renderer.value_or("none");
    EXPECT_TRUE(chosen.reason.starts_with(c.reason_starts)) << chosen.reason;
  }
}

}  // namespace
}  // namespace velmora
