#pragma once

#include "config/semver.hpp"
#include "host/framework/window_settings.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The application's own scheme: it serves the page and its files from "velmora://localhost".
inline constexpr std::string_view kAppScheme = "velmora";
// The account and library service; the only outside origin the page may reach.
inline constexpr std::string_view kServiceSite = "https://velmora.kestrune.com";

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the folder of the web view's data
  std::vector<WindowSettings> windows;
  std::vector<CspDirective> content_security_policy;
  nlohmann::json plugins = nlohmann::json::object();  // per-plugin sections; none are set

  // The policy as a header value: "name source source; name source …".
  [[nodiscard]] std::string content_security_policy_text() const;
};

struct AppPackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

AppConfig make_app_config();

// Test builds only: the policy admits `origin` (a stand-in for the account service) in place of
// the service site.
void admit_test_service(AppConfig& config, std::string_view origin);
AppPackageInfo make_package_info();

}  // namespace velmora
