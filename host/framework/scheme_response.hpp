#pragma once

#include "host/framework/gobject_ref.hpp"
#include "host/framework/ipc_protocol.hpp"

#include <webkit/webkit.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// A stream that reads the bytes, which it owns.
GRef<GInputStream> memory_stream(std::vector<std::uint8_t> bytes);

void finish_with_response(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::vector<std::uint8_t> body);

// Fails the load without any response the page could read.
void finish_with_error(WebKitURISchemeRequest* request, std::string_view message);

ipc::Headers request_headers(WebKitURISchemeRequest* request);

}  // namespace velmora
