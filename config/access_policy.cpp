/*
 * Holds the compiled-in table of which plugin commands a page may call, and answers each call's
 * check against it. build_access_policy expands every space-separated command list into keys of
 * the form "plugin:<plugin>|<command>". Each key gets one grant for the window "main" on the
 * application's origin, and the opener also gets a scope of address patterns. AccessPolicy::check
 * first refuses on any denied grant whose origin fits. It then gathers the allowed grants whose
 * origin fits and whose window or web view patterns match the caller's label. glob_match does all
 * the pattern matching, and the built policy is only read afterwards.
 */
#include "config/access_policy.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora {
namespace {

using namespace std::string_view_literals;

// The permission sets the policy is the union of, each as a plugin and its commands.
constexpr std::pair<std::string_view, std::string_view> kGrantedSets[] = {
    // Default sets of the framework's built-in plugins: read-only queries, events, resource
    // release, menu and tray handling.
    {"app",
     "bundle_type identifier name register_listener remove_listener supports_multiple_windows version "
     "framework_version"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"resources", "close"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "activity_name available_monitors current_monitor cursor_position get_all_windows inner_position "
     "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled "
     "is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable "
     "is_visible monitor_from_point outer_position outer_size primary_monitor scale_factor "
     "scene_identifier theme title"},
    // The ad-service plugin's default set: all of its commands.
    {"plinket",
     "configure destroy destroy_banner destroy_interstitial destroy_rewarded get_consent_status "
     "get_status get_tracking_authorization_status hide_banner initialize is_banner_visible "
     "is_interstitial_ready is_rewarded_ready is_supported load_interstitial load_rewarded "
     "register_listener remove_listener request_consent request_tracking_authorization "
     "set_banner_position show_banner show_interstitial show_rewarded"},
    // The link opener's default set (its address scope is below).
    {"opener", "open_url reveal_item_in_dir"},
    // Saving a video: the save dialog.
    {"dialog", "save"},
    {"fs", "open write"},
    // Recording a video into a file of the host's own that the save dialog then moves, or that
    // goes when the recording fails.
    {"fs", "create_recording write_recording remove_recording"},
    // Immersive mode.
    {"window", "set_fullscreen set_simple_fullscreen"},
    // The account's tokens at rest, sealed with the user's key from the desktop's secret store.
    {"vault", "protect unprotect"},
};

// The opener's allow patterns; build_access_policy turns each into an entry of the form {"url":
// pattern}.
constexpr std::array kOpenerUrls{"mailto:*"sv, "tel:*"sv, "http://*"sv, "https://*"sv};

// Splits on single spaces and drops the empty pieces that leading or doubled blanks leave. "emit
// emit_to" gives "emit", then "emit_to", which is taken whole once find returns npos.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    if (blank != 0) found.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return found;
}

bool origin_fits(const CallOrigin& grant, const CallOrigin& request) {
  if (grant.local || request.local) return grant.local == request.local;
  return glob_match(grant.address, request.address);
}

// An empty pattern list matches no label.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return glob_match(pattern, label); });
}

// Entries that are not objects, or that lack a string "url", never match, so such entries neither
// admit nor deny an address.
bool any_url_matches(const std::vector<nlohmann::json>& entries, std::string_view url) {
  return std::ranges::any_of(entries, [&](const nlohmann::json& entry) {
    const auto pattern = entry.find("url");
    return entry.is_object() && pattern != entry.end() && pattern->is_string() &&
           glob_match(pattern->get_ref<const std::string&>(), url);
  });
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Backtracks only to the last "*", so the cost stays within pattern length × text length.
  std::size_t p = 0;
  std::size_t t = 0;
  // star is the position of the last "*" seen, and resume is the text index up to which that star
  // currently absorbs characters.
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      // With no star seen yet, a mismatch is final: "a*" against "b" ends here.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

AccessPolicy::AccessPolicy(CommandGrants allowed, CommandGrants denied,
                           std::map<std::string, std::vector<nlohmann::json>, std::less<>> command_scopes,
                           std::map<std::string, ScopeEntries, std::less<>> plugin_scopes)
    : allowed_(std::move(allowed)),
      denied_(std::move(denied)),
      command_scopes_(std::move(command_scopes)),
      plugin_scopes_(std::move(plugin_scopes)) {}

AccessDecision AccessPolicy::check(std::string_view command_key, std::string_view window_label,
                                   std::string_view webview_label, const CallOrigin& origin) const {
  // Both refusal paths return this same text and no grants.
  const auto refuse = [&] { return AccessDecision{{}, "Command " + std::string(command_key) + " not allowed by ACL"}; };

  // Denied grants are tested by origin alone, before any allowed grant. A fitting denial therefore
  // refuses the call even where an allowed grant would admit it, and its window and web view
  // patterns play no part.
  if (const auto denied = denied_.find(command_key); denied != denied_.end()) {
    const bool hit = std::ranges::any_of(denied->second,
                                         [&](const CommandGrant& grant) { return origin_fits(grant.origin, origin); });
    if (hit) return refuse();
  }

  AccessDecision decision;
  if (const auto allowed = allowed_.find(command_key); allowed != allowed_.end()) {
    // Every fitting grant is kept, not just the first. A grant fits when its origin fits and
    // either its window patterns or its web view patterns match the caller's label.
    for (const CommandGrant& grant : allowed->second) {
      if (origin_fits(grant.origin, origin) &&
          (any_matches(grant.windows, window_label) || any_matches(grant.webviews, webview_label))) {
        decision.grants.push_back(grant);
      }
    }
  }
  // An unknown key, or a key where no grant fits, gives the refusal.
  return decision.grants.empty() ? refuse() : decision;
}

const ScopeEntries& AccessPolicy::plugin_scope(std::string_view plugin) const {
  // Unknown plugins share one static empty entry, so the returned reference stays valid for any
  // caller.
  static const ScopeEntries kNone;
  const auto found = plugin_scopes_.find(plugin);
  return found == plugin_scopes_.end() ? kNone : found->second;
}

std::span<const nlohmann::json> AccessPolicy::command_scope(std::string_view scope_id) const {
  const auto found = command_scopes_.find(scope_id);
  // The span views the policy's own vector and lasts only as long as the policy.
  return found == command_scopes_.end() ? std::span<const nlohmann::json>{} : found->second;
}

std::optional<std::string> AccessPolicy::open_url_refusal(std::string_view url) const {
  // The opener's grants carry no scope id, so its plugin scope alone decides.
  const ScopeEntries& scope = plugin_scope("opener");
  // Admits only with at least one allow match and no deny match, so an empty allow list refuses
  // every address.
  if (any_url_matches(scope.allow, url) && !any_url_matches(scope.deny, url)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

AccessPolicy build_access_policy() {
  CommandGrants allowed;
  for (const auto& [plugin, commands] : kGrantedSets) {
    // Each key is "plugin:" + plugin + "|" + command, for example "plugin:dialog|save". The web
    // view patterns are left empty, so only the window label "main" can admit a call.
    for (const std::string_view command : words(commands)) {
      // A command in two sets still has one grant.
      allowed["plugin:" + std::string(plugin) + "|" + std::string(command)] = {
          CommandGrant{CallOrigin::app(), {"main"}, {}, std::nullopt}};
    }
  }

  ScopeEntries opener;
  for (const std::string_view url : kOpenerUrls) opener.allow.push_back({{"url", url}});
  std::map<std::string, ScopeEntries, std::less<>> plugin_scopes;
  plugin_scopes.emplace("opener", std::move(opener));

  // There are no denied grants and no command scopes; no grant carries a scope id, and only the
  // opener has a plugin scope.
  return AccessPolicy(std::move(allowed), {}, {}, std::move(plugin_scopes));
}

}  // namespace velmora
