#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Where a call comes from (a request), or where it may come from (a grant): the application's own
// origin, or another address (for a grant, an address pattern).
struct CallOrigin {
  bool local = true;
  std::string address;

  static CallOrigin app() { return {}; }
  static CallOrigin remote(std::string address) { return {false, std::move(address)}; }
};

struct CommandGrant {
  CallOrigin origin;
  std::vector<std::string> windows;   // label patterns of the windows that may call
  std::vector<std::string> webviews;  // label patterns of the web views that may call
  std::optional<std::string> scope_id;
};

// Scope entries are the JSON values a plugin understands; the opener's carry a "url" pattern.
struct ScopeEntries {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct AccessDecision {
  std::vector<CommandGrant> grants;  // the grants that admitted the call
  std::string refusal;               // the error text when the call is refused

  [[nodiscard]] bool allowed() const { return refusal.empty(); }
};

using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Which plugin commands a page may call. Read-only once built.
class AccessPolicy {
 public:
  AccessPolicy(CommandGrants allowed, CommandGrants denied,
               std::map<std::string, std::vector<nlohmann::json>, std::less<>> command_scopes,
               std::map<std::string, ScopeEntries, std::less<>> plugin_scopes);

  // `command_key` is "plugin:" + plugin + "|" + command.
  [[nodiscard]] AccessDecision check(std::string_view command_key, std::string_view window_label,
                                     std::string_view webview_label, const CallOrigin& origin) const;

  // Empty entries when the plugin or the scope id has none.
  [[nodiscard]] const ScopeEntries& plugin_scope(std::string_view plugin) const;
  [[nodiscard]] std::span<const nlohmann::json> command_scope(std::string_view scope_id) const;

  // For "plugin:opener|open_url": none when the address may be opened, else the refusal text.
  [[nodiscard]] std::optional<std::string> open_url_refusal(std::string_view url) const;

  [[nodiscard]] const CommandGrants& allowed_commands() const { return allowed_; }

 private:
  CommandGrants allowed_;
  CommandGrants denied_;
  std::map<std::string, std::vector<nlohmann::json>, std::less<>> command_scopes_;
  std::map<std::string, ScopeEntries, std::less<>> plugin_scopes_;
};

// The program's compiled-in policy: its commands for the window "main" on the application's origin.
AccessPolicy build_access_policy();

// "*" matches any run of characters, "/" included; every other character matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velmora
