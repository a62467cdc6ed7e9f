/*
 * Runs the plugin's initialisation. While holding one lock, it checks whether initialisation is
 * already done, resolves and checks the App ID, and stores the configuration. Then, outside the
 * lock, it starts the backend and sends the initialised event. Only the call that stored the
 * configuration reaches the backend and the event; the others answer at once.
 */
#include "plugins/plinket/initialize.hpp"

#include "plugins/plinket/ad_ids.hpp"

namespace velmora::plinket {

std::variant<InitializeResult, AdError> initialize_core(SharedState& state, const Admob& backend,
                                                        std::optional<AdMobConfig> options, const EventSink& emit) {
  constexpr Platform platform = this_platform;
  // From the check to the store in one holding of the lock: of two initialisations at once,
  // exactly one stores its configuration and the other answers as already initialised.
  using Check = std::variant<std::monostate, InitializeResult, AdError>;  // monostate: go on
  Check check = state.with([&](AdState& s) -> Check {
    if (s.initialized) return InitializeResult{true, platform, s.config.is_testing};
    // Given options replace the stored configuration only once the App ID checks out. A failure
    // returns before s is changed.
    AdMobConfig working = options ? std::move(*options) : s.config;
    const std::optional<std::string> app_id = resolve_app_id(working, platform);
    if (!app_id) return app_id_required_error();
    if (!is_valid_ad_id(*app_id, '~')) return invalid_app_id_error(*app_id);
    s.config = std::move(working);
    s.initialized = true;
    return std::monostate{};
  });
  if (auto* answer = std::get_if<InitializeResult>(&check)) return *answer;
  if (auto* error = std::get_if<AdError>(&check)) return std::move(*error);

  // The configuration is read again from the state, because working was moved into it.
  const AdMobConfig config = state.with([](const AdState& s) { return s.config; });
  // This configuration gave a checked id when it was stored; value_or only unwraps the optional.
  const std::string app_id = resolve_app_id(config, platform).value_or(std::string());
  // The backend gets a view of app_id, which lives until initialise returns.
  backend.initialise(state, {.app_id = app_id,
                             .is_testing = config.is_testing,
                             .automatically_request_consent = config.automatically_request_consent,
                             .request_tracking_authorization = config.request_tracking_authorization,
                             .debug = config.debug});
  const bool testing = state.with([](const AdState& s) { return s.config.is_testing; });
  // An empty sink sends nothing; the answer is the same either way.
  if (emit) emit(initialized_event_name, to_json(InitializedEvent{platform, testing}));
  return InitializeResult{true, platform, testing};
}

}  // namespace velmora::plinket
