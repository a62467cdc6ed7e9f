#pragma once

#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/desktop.hpp"
#include "plugins/plinket/records.hpp"
#include "plugins/plinket/state.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <variant>

namespace velmora::plinket {

// Sends an event to every listener of the host's event bus.
using EventSink = std::function<void(std::string_view name, const nlohmann::ordered_json& payload)>;

// Initialises the plugin from the given options, or from the stored configuration when none
// are given, and announces it. Answers at once, changing nothing, when already initialised.
// A missing or badly shaped App ID fails and leaves the state exactly as it was.
std::variant<InitializeResult, AdError> initialize_core(SharedState& state, const Admob& backend,
                                                        std::optional<AdMobConfig> options, const EventSink& emit);

}  // namespace velmora::plinket
