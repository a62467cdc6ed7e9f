// Runs a sequence of commands with arbitrary arguments against one plugin. Each call must end
// in one of the outcomes the desktop knows (an answer, a refusal of its arguments,
// INVALID_CONFIGURATION or UNSUPPORTED_PLATFORM), the status must keep the values that nothing
// on this platform changes, and only a first successful initialisation may send the event.
#include "host/fuzz/fuzz_input.hpp"
#include "plugins/plinket/commands.hpp"
#include "plugins/plinket/fuzz/check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velmora::plinket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SharedState state{AdMobConfig{}};
  const Admob backend;
  int events = 0;
  CommandContext context{state, backend, [&](std::string_view, const nlohmann::ordered_json&) { ++events; }};
  // Each call: a byte that picks the command, two bytes with the length of its arguments text
  // (little-endian), the text, expanded up to the host's limit on JSON arguments.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (input.size() >= 3) {
    const Command& command = commands[static_cast<std::uint8_t>(input[0]) % commands.size()];
    const std::size_t given =
        static_cast<std::uint8_t>(input[1]) | static_cast<std::size_t>(static_cast<std::uint8_t>(input[2])) << 8;
    const std::size_t length = std::min(given, input.size() - 3);
    const std::string expanded = velmora::fuzz::expand(input.substr(3, length), std::size_t{1} << 20);
    const std::string_view arguments = expanded;
    input.remove_prefix(3 + length);

    const bool was_initialized = status_snapshot(state).initialized;
    const int events_before = events;
    const CommandResult result = run_command(command, context, arguments);
    if (const auto* error = std::get_if<AdError>(&result)) {
      const std::string_view code = error_code(error->kind);
      fuzz::check(code == "INVALID_CONFIGURATION" || code == "UNSUPPORTED_PLATFORM", "a desktop error code", arguments);
    }
    const AdStatus status = status_snapshot(state);
    fuzz::check(
        status.consent_status == ConsentStatus::unknown && status.tracking_status == TrackingStatus::not_available,
        "consent and tracking never change", arguments);
    fuzz::check(!status.interstitial_ready && !status.rewarded_ready && !status.banner_visible, "no ad is ever ready",
                arguments);
    // Only a successful first initialisation announces itself.
    const bool announced = events != events_before;
    fuzz::check(announced == (command.name == "initialize" && !was_initialized && status.initialized),
                "one event per initialisation", arguments);
  }
  return 0;
}
