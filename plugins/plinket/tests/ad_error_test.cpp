/*
 * Checks the code, the message and the JSON form of nine AdError kinds, row by row, and then the
 * ready-made unsupported-platform error.
 */
#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::plinket {
namespace {

TEST(AdError, CodesAndMessages) {
  using Kind = AdError::Kind;
  struct Row {
    AdError error;
    std::string code;
    std::string message;
  };
  // Kinds without a detail get an empty one and expect a message that shows none of it; the others
  // expect the detail after a fixed prefix, e.g. load_failed with "no fill" gives "failed to load
  // the ad: no fill".
  const std::vector<Row> rows{
      {{Kind::not_initialized, ""},
       "NOT_INITIALIZED",
       "the plugin is not initialized yet; call `AdMob.initialize()` first"},
      {{Kind::invalid_configuration, "x"}, "INVALID_CONFIGURATION", "invalid configuration: x"},
      {{Kind::invalid_argument, "y"}, "INVALID_ARGUMENT", "invalid argument: y"},
      {{Kind::ad_not_ready, ""}, "AD_NOT_READY", "the ad is not ready yet; load it first and wait for it to resolve"},
      {{Kind::consent_required, ""},
       "CONSENT_REQUIRED",
       "consent is required before ads can be requested; call `AdMob.requestConsent()` first"},
      {{Kind::load_failed, "no fill"}, "LOAD_FAILED", "failed to load the ad: no fill"},
      {{Kind::show_failed, "gone"}, "SHOW_FAILED", "failed to show the ad: gone"},
      {{Kind::unsupported_platform, "linux"}, "UNSUPPORTED_PLATFORM", "this API is not supported on linux"},
      {{Kind::native, "boom"}, "NATIVE_ERROR", "native error: boom"},
  };
  for (const Row& row : rows) {
    // All rows run in one test, so this names the failing row by its code.
    SCOPED_TRACE(row.code);
    EXPECT_EQ(error_code(row.error.kind), row.code);
    EXPECT_EQ(error_message(row.error), row.message);
    // Dumped texts are compared rather than JSON values, so member order is checked as well: code
    // before message.
    const nlohmann::ordered_json expected{{"code", row.code}, {"message", row.message}};
    EXPECT_EQ(serialize_ad_error(row.error).dump(), expected.dump());
  }
  // The ready-made error must name this build's platform, linux.
  EXPECT_EQ(serialize_ad_error(unsupported_platform_error()).dump(),
            R"({"code":"UNSUPPORTED_PLATFORM","message":"this API is not supported on linux"})");
}

}  // namespace
}  // namespace velmora::plinket
