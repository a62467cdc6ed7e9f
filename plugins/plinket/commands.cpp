/*
 * Defines the table of commands the plugin answers: each has a name, says whether it runs
 * synchronously, and has a body. run_command tokenizes the call's argument text and passes the
 * tokens to the body. A body reads only `options` and answers with a JSON value, an AdError, or an
 * ArgumentError when `options` cannot be read. State is read and written only inside
 * SharedState::with. Ad operations go to the backend once their options, if any, have been read.
 */
#include "plugins/plinket/commands.hpp"

#include "plugins/plinket/ad_ids.hpp"

#include <optional>

namespace velmora::plinket {
namespace {

using nlohmann::ordered_json;

// Says whether a command's `options` may be absent. An optional one also takes null as absent; a
// required one must be present and must read as a record.
enum class Need { optional, required };

// Every failure to read `options` is phrased here, so the host's refusal names both the command
// and the reader's reason.
ArgumentError options_error(std::string_view command, std::string_view reason) {
  return {"invalid argument `options` of command `" + std::string(command) + "`: " + std::string(reason)};
}

// The command's `options` read as R; none when it may be and is absent or null.
template <class R, Need need>
std::variant<std::optional<R>, ArgumentError> read_options(std::string_view command,
                                                           std::span<const JsonToken> arguments) {
  // member_value gives none both when the arguments are not one object and when `options` is
  // absent, so both count as missing.
  const auto value = member_value(arguments, "options");
  // For a required record, null is not taken as absent. It goes on to read_record, which refuses
  // it as an invalid type.
  if (!value || (need == Need::optional && value->front().kind == JsonToken::Kind::null)) {
    if (need == Need::required) return options_error(command, "it is missing");
    return std::optional<R>();
  }
  auto read = read_record<R>(*value);
  if (auto* error = std::get_if<ReadError>(&read)) return options_error(command, error->message);
  return std::optional<R>(std::move(std::get<R>(read)));
}

// Absent options become an empty optional, which initialize_core takes as a request to use the
// stored configuration.
CommandResult initialize(CommandContext& context, std::string_view command, std::span<const JsonToken> arguments) {
  auto options = read_options<AdMobConfig, Need::optional>(command, arguments);
  if (auto* error = std::get_if<ArgumentError>(&options)) return std::move(*error);
  auto outcome = initialize_core(context.state, context.backend,
                                 std::move(std::get<std::optional<AdMobConfig>>(options)), context.emit);
  if (auto* error = std::get_if<AdError>(&outcome)) return std::move(*error);
  return to_json(std::get<InitializeResult>(outcome));
}

CommandResult configure(CommandContext& context, std::string_view command, std::span<const JsonToken> arguments) {
  auto options = read_options<ConfigureOptions, Need::required>(command, arguments);
  if (auto* error = std::get_if<ArgumentError>(&options)) return std::move(*error);
  // An absent adUnitIds is an empty AdUnitIds. Configure with `{"options": {}}` therefore stores
  // nothing and answers null.
  const AdUnitIds given = std::get<std::optional<ConfigureOptions>>(options)->ad_unit_ids.value_or(AdUnitIds{});
  // Every given id is checked before any is stored.
  for (const auto* id : {&given.banner, &given.interstitial, &given.rewarded})
    if (*id)
      if (auto error = validate_ad_unit_id(**id)) return std::move(*error);
  // Only the given slots replace stored ones. A slot left out, or given as null, keeps its earlier
  // id.
  context.state.with([&](AdState& s) {
    if (given.banner) s.ad_unit_ids.banner = given.banner;
    if (given.interstitial) s.ad_unit_ids.interstitial = given.interstitial;
    if (given.rewarded) s.ad_unit_ids.rewarded = given.rewarded;
  });
  return ordered_json(nullptr);
}

CommandResult is_supported(CommandContext&, std::string_view, std::span<const JsonToken>) {
  return ordered_json(false);
}

CommandResult get_status(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  return to_json(status_snapshot(context.state));
}

CommandResult get_consent_status(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  return status_result(context.state.with([](const AdState& s) { return s.consent; }));
}

// The backend's answer is stored before it is returned, so get_tracking_authorization_status
// reports it afterwards. On this desktop it is always not_available.
CommandResult request_tracking_authorization(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  const TrackingStatus status = context.backend.request_tracking_authorization();
  context.state.with([&](AdState& s) { s.tracking = status; });
  return status_result(status);
}

CommandResult get_tracking_authorization_status(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  return status_result(context.state.with([](const AdState& s) { return s.tracking; }));
}

// Whether the slot's ad is ready (for the banner: visible); nothing makes one so on this platform.
template <auto slot>
CommandResult is_ready(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  // slot is a pointer to an AdState member, and the comparison runs while the state's lock is
  // held.
  return ordered_json(context.state.with([](const AdState& s) { return (s.*slot).state == AdSlotState::ready; }));
}

// Clears both full-screen slots and the banner and marks the plugin uninitialised. s.config and
// s.ad_unit_ids are kept, so a later initialize without options uses the same configuration again.
CommandResult destroy(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  context.state.with([](AdState& s) {
    reset_ad_slot(s.interstitial);
    reset_ad_slot(s.rewarded);
    s.banner.state = AdSlotState::destroyed;
    s.banner.ad_unit_id.reset();
    s.initialized = false;
  });
  return ordered_json(nullptr);
}

// An ad operation: its options are read first, so that bad ones are refused as arguments; then
// the backend answers, without the state.
CommandResult ad_operation(CommandContext& context, std::string_view, std::span<const JsonToken>) {
  return context.backend.ad_operation();
}

// With Need::required, a call without options is refused as an argument error, as
// set_banner_position is, before the backend is asked.
template <class R, Need need>
CommandResult ad_operation_with(CommandContext& context, std::string_view command,
                                std::span<const JsonToken> arguments) {
  auto options = read_options<R, need>(command, arguments);
  if (auto* error = std::get_if<ArgumentError>(&options)) return std::move(*error);
  return context.backend.ad_operation();
}

}  // namespace

// The array size must equal the number of entries. The plugin registers each name with the host
// and uses execution to choose between a synchronous and an asynchronous command.
const std::array<Command, 22> commands{{
    {"initialize", Execution::async, initialize},
    {"configure", Execution::async, configure},
    {"is_supported", Execution::sync, is_supported},
    {"get_status", Execution::sync, get_status},
    {"request_consent", Execution::async, ad_operation},
    {"get_consent_status", Execution::sync, get_consent_status},
    {"request_tracking_authorization", Execution::async, request_tracking_authorization},
    {"get_tracking_authorization_status", Execution::sync, get_tracking_authorization_status},
    {"load_interstitial", Execution::async, ad_operation_with<LoadAdOptions, Need::optional>},
    {"show_interstitial", Execution::async, ad_operation},
    {"is_interstitial_ready", Execution::sync, is_ready<&AdState::interstitial>},
    {"destroy_interstitial", Execution::async, ad_operation},
    {"load_rewarded", Execution::async, ad_operation_with<LoadAdOptions, Need::optional>},
    {"show_rewarded", Execution::async, ad_operation},
    {"is_rewarded_ready", Execution::sync, is_ready<&AdState::rewarded>},
    {"destroy_rewarded", Execution::async, ad_operation},
    {"show_banner", Execution::async, ad_operation_with<ShowBannerOptions, Need::optional>},
    {"hide_banner", Execution::async, ad_operation},
    {"is_banner_visible", Execution::sync, is_ready<&AdState::banner>},
    {"set_banner_position", Execution::async, ad_operation_with<SetBannerPositionOptions, Need::required>},
    {"destroy_banner", Execution::async, ad_operation},
    {"destroy", Execution::async, destroy},
}};

// Text that does not tokenize, including an empty text, runs as `{}`. The body then sees no
// options rather than a parse failure, and a command with required options refuses them as
// missing.
CommandResult run_command(const Command& command, CommandContext& context, std::string_view arguments_text) {
  // Tokenized once. `{}` always parses, so the dereference has a value.
  static const JsonTokens no_arguments = *tokenize("{}");
  const std::optional<JsonTokens> arguments = tokenize(arguments_text);
  return command.body(context, command.name, arguments ? *arguments : no_arguments);
}

}  // namespace velmora::plinket
