/*
 * Connects WebKit's custom-scheme requests with in-memory bodies. memory_stream wraps a byte
 * vector in a GInputStream without copying it. finish_with_response builds a response around such
 * a stream, with its status, type and headers. finish_with_error fails the request with a GIO
 * error, and request_headers reads the incoming headers into ipc::Headers with lowercased names.
 */
#include "host/framework/scheme_response.hpp"

#include "host/framework/gobject_ref.hpp"

#include <libsoup/soup.h>

namespace velmora {
namespace {

using SoupHeadersPtr = Owned<SoupMessageHeaders, soup_message_headers_unref, soup_message_headers_ref>;

}  // namespace

GRef<GInputStream> memory_stream(std::vector<std::uint8_t> bytes) {
  using Body = std::vector<std::uint8_t>;
  // The vector moves to the heap so its data pointer stays fixed; the GBytes frees it through
  // free_from_glib when its last reference goes.
  auto owned = std::make_unique<Body>(std::move(bytes));
  const std::uint8_t* data = owned->data();
  const std::size_t length = owned->size();
  const auto shared =
      GBytesPtr::adopt(g_bytes_new_with_free_func(data, length, free_from_glib<Body>, give_to_glib(std::move(owned))));
  // The stream keeps its own reference to the bytes, so dropping `shared` on return leaves the
  // body alive.
  return GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(shared.get()));
}

void finish_with_response(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::vector<std::uint8_t> body) {
  // The size is taken before the move, which leaves `body` empty.
  const auto size = static_cast<gint64>(body.size());
  const auto stream = memory_stream(std::move(body));

  const auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  auto soup_headers = SoupHeadersPtr::adopt(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup_headers.get(), name.c_str(), value.c_str());
  // The page reads the type from the headers too, not only from the response's MIME type.
  if (!soup_message_headers_get_one(soup_headers.get(), "Content-Type"))
    soup_message_headers_append(soup_headers.get(), "Content-Type", type.c_str());
  // release() hands the headers' reference over to the response.
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, std::string_view message) {
  const std::string text(message);
  // Always uses G_IO_ERROR_NOT_FOUND, whatever the message says.
  const auto error = GErrorPtr::adopt(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

ipc::Headers request_headers(WebKitURISchemeRequest* request) {
  ipc::Headers headers;
  SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup_headers) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers[ipc::lower(name)] = value;
  return headers;
}

}  // namespace velmora
