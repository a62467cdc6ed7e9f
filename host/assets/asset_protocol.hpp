#pragma once

#include "host/assets/asset_table.hpp"
#include "host/framework/app_settings.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Answers one request of the application's own scheme from the table. `uri` is the full request
// address, `origin` the requesting window's origin and `csp` the configured policy text. Unknown
// paths are answered with the page; none only when the page itself is missing.
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view uri, std::string_view origin,
                                         std::string_view csp);

// The request's path: query and fragment dropped, one trailing "/" dropped, percent-decoded with
// malformed UTF-8 replaced by U+FFFD. Empty for the bare origin and for "/".
std::string asset_request_path(std::string_view uri);

// The content type of a served entry: by the body's signature when one is recognised, else by the
// key's extension.
std::string_view asset_content_type(std::string_view key, std::span<const std::uint8_t> body);

}  // namespace velmora
