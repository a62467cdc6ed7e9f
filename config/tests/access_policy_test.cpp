/*
 * Tests the compiled-in policy and the matcher. It covers per-call checks against
 * build_access_policy, the expected number of granted commands per plugin, denied and remote
 * grants on a hand-built policy, the opener's address scope, and glob_match on its own. Each
 * table-driven test loops over its cases and traces the one that fails.
 */
#include "config/access_policy.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace velmora {
namespace {

// One call to check: the command key, the calling window and web view labels, the origin, and
// whether the call should be admitted.
struct CheckCase {
  std::string key;
  std::string window;
  std::string webview;
  CallOrigin origin;
  bool allowed;
};

TEST(AccessPolicy, ChecksKeyWindowAndOrigin) {
  const AccessPolicy policy = build_access_policy();
  const CallOrigin local = CallOrigin::app();
  const CallOrigin remote = CallOrigin::remote("https://velmora.kestrune.com/");
  // Alongside the valid calls, each case varies one part. These are a wrong or miscased label, a
  // remote origin, a key with a trailing blank, a miscased plugin, commands outside the granted
  // sets, and a key without the "plugin:" prefix. Matching is exact apart from "*", so each of
  // these is refused. Web view "main" does not help either, since the grants carry no web view
  // patterns.
  const std::vector<CheckCase> cases{
      {"plugin:window|set_fullscreen", "main", "main", local, true},
      {"plugin:window|set_fullscreen", "other", "other", local, false},
      {"plugin:window|set_fullscreen", "other", "main", local, false},
      {"plugin:window|set_fullscreen", "Main", "Main", local, false},
      {"plugin:window|set_fullscreen", "main", "main", remote, false},
      {"plugin:window|set_fullscreen ", "main", "main", local, false},
      {"plugin:Window|set_fullscreen", "main", "main", local, false},
      {"plugin:window|set_size", "main", "main", local, false},
      {"plugin:window|close", "main", "main", local, false},
      {"plugin:dialog|save", "main", "main", local, true},
      {"plugin:dialog|message", "main", "main", local, false},
      {"plugin:dialog|open", "main", "main", local, false},
      {"plugin:fs|write_file", "main", "main", local, false},
      {"plugin:fs|read_file", "main", "main", local, false},
      {"plugin:fs|create_recording", "main", "main", local, true},
      {"plugin:fs|write_recording", "main", "main", local, true},
      {"plugin:fs|remove_recording", "main", "main", local, true},
      {"plugin:fs|create_recording", "other", "other", local, false},
      {"plugin:fs|write_recording", "other", "main", local, false},
      {"plugin:fs|create_recording", "main", "main", remote, false},
      {"plugin:fs|write_recording", "main", "main", remote, false},
      {"plugin:fs|remove_recording", "main", "main", remote, false},
      {"plugin:fs|remove", "main", "main", local, false},
      {"plugin:opener|open_url", "main", "main", local, true},
      {"plugin:opener|open_path", "main", "main", local, false},
      {"plugin:app|framework_version", "main", "main", local, true},
      {"plugin:app|exit", "main", "main", local, false},
      {"plugin:tray|new", "main", "main", local, true},
      {"plugin:plinket|show_banner", "main", "main", local, true},
      {"plugin:plinket|show_banner", "main", "main", remote, false},
      {"plugin:vault|protect", "main", "main", local, true},
      {"plugin:vault|unprotect", "main", "main", local, true},
      {"plugin:vault|unprotect", "other", "other", local, false},
      {"plugin:vault|unprotect", "main", "main", remote, false},
      {"plugin:vault|key", "main", "main", local, false},
      {"quit", "main", "main", local, false},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.key + " from " + c.window);
    const AccessDecision decision = policy.check(c.key, c.window, c.webview, c.origin);
    EXPECT_EQ(decision.allowed(), c.allowed);
    if (c.allowed) {
      // build_access_policy gives each key exactly one grant, so an admitted call reports that
      // single application-origin grant.
      ASSERT_EQ(decision.grants.size(), 1u);
      EXPECT_TRUE(decision.grants[0].origin.local);
    } else {
      EXPECT_TRUE(decision.grants.empty());
      EXPECT_EQ(decision.refusal, "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(AccessPolicy, GrantsEachOfItsCommandsOnceToTheMainWindow) {
  const AccessPolicy policy = build_access_policy();
  std::map<std::string, int> per_plugin;
  for (const auto& [key, grants] : policy.allowed_commands()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const std::size_t bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    // 7 is the length of "plugin:", so this takes the plugin name between the prefix and the bar.
    ++per_plugin[key.substr(7, bar - 7)];
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_TRUE(grants[0].origin.local) << key;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webviews.empty()) << key;
    EXPECT_FALSE(grants[0].scope_id) << key;
  }
  // The framework's and the ad service's 123, the two that keep the account's tokens sealed and
  // the three that write a recording as it is made or remove it.
  EXPECT_EQ(policy.allowed_commands().size(), 128u);
  // The window's 30 are its 28 default commands plus the two for immersive mode. The fs's 5 are
  // open and write plus the three recording commands.
  const std::map<std::string, int> expected{
      {"plinket", 24}, {"app", 8},  {"dialog", 1},    {"event", 4}, {"fs", 5},    {"image", 5},   {"menu", 22},
      {"opener", 2},   {"path", 8}, {"resources", 1}, {"tray", 12}, {"vault", 2}, {"webview", 4}, {"window", 30},
  };
  EXPECT_EQ(per_plugin, expected);
}

TEST(AccessPolicy, DeniedGrantsWinAndRemoteGrantsMatchTheirPattern) {
  // The remote grant admits windows matching "win-*" from HTTPS subdomains of example.com. The
  // local grant admits window "main" or web view "view".
  const CommandGrant remote{CallOrigin::remote("https://*.example.com/*"), {"win-*"}, {}, std::nullopt};
  const CommandGrant local{CallOrigin::app(), {"main"}, {"view"}, std::nullopt};
  // stop is also denied for the application origin with empty label lists, which shows that a
  // denial ignores labels.
  const AccessPolicy policy({{"plugin:a|run", {remote, local}}, {"plugin:a|stop", {local}}},
                            {{"plugin:a|stop", {CommandGrant{CallOrigin::app(), {}, {}, std::nullopt}}}}, {}, {});

  EXPECT_TRUE(policy.check("plugin:a|run", "win-2", "x", CallOrigin::remote("https://app.example.com/page")).allowed());
  EXPECT_FALSE(policy.check("plugin:a|run", "win-2", "x", CallOrigin::remote("https://example.org/page")).allowed());
  // The application origin fits only the local grant, whose patterns match neither "win-2" nor
  // "x".
  EXPECT_FALSE(policy.check("plugin:a|run", "win-2", "x", CallOrigin::app()).allowed());
  // Web view "view" alone satisfies the local grant, even though the window label matches nothing.
  EXPECT_TRUE(policy.check("plugin:a|run", "other", "view", CallOrigin::app()).allowed());
  const AccessDecision stopped = policy.check("plugin:a|stop", "main", "view", CallOrigin::app());
  EXPECT_EQ(stopped.refusal, "Command plugin:a|stop not allowed by ACL");
  // A remote caller passes the local denial, but no allowed grant fits a remote origin. It is
  // refused at the later step, with the same text.
  EXPECT_TRUE(policy.check("plugin:a|stop", "main", "view", CallOrigin::remote("https://x.example.com/"))
                  .refusal.ends_with("not allowed by ACL"));
}

TEST(AccessPolicy, OpenerScopeAdmitsWebMailAndPhoneAddressesOnly) {
  const AccessPolicy policy = build_access_policy();
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://velmora.kestrune.com/library?x=1#y", true},
      {"http://example.com", true},
      {"https://", true},
      {"mailto:someone@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/file", false},
      {"https:example.com", false},
      {"velmora://localhost/index.html", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    const std::optional<std::string> refusal = policy.open_url_refusal(url);
    if (allowed) {
      EXPECT_FALSE(refusal) << url;
    } else {
      EXPECT_EQ(refusal, "Not allowed to open url " + url);
    }
  }
}

TEST(AccessPolicy, CarriesTheOpenersScopeAndNoCommandScopes) {
  const AccessPolicy policy = build_access_policy();
  const ScopeEntries& opener = policy.plugin_scope("opener");
  const std::vector<nlohmann::json> expected{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener.allow, expected);
  EXPECT_TRUE(opener.deny.empty());
  // A plugin without a scope yields the shared empty entries, and no command scope id resolves to
  // anything.
  EXPECT_TRUE(policy.plugin_scope("fs").allow.empty());
  EXPECT_TRUE(policy.command_scope("any").empty());
}

TEST(GlobMatch, StarMatchesAnyRunIncludingSlashes) {
  // "**" behaves as one star. "aXbYbZ" fails because no "c" remains for the final pattern
  // character.
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"main", "main", true},
      {"main", "mains", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "a/b/c", true},
      {"https://*", "https://a/b?c", true},
      {"https://*", "http://a", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*.example.com/*", "x.y.example.com/p", true},
      {"**", "anything", true},
      {"a*", "b", false},
  };
  for (const auto& [pattern, text, matches] : cases)
    EXPECT_EQ(glob_match(pattern, text), matches) << pattern << " ~ " << text;
}

}  // namespace
}  // namespace velmora
