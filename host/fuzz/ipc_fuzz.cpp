// The IPC gate, command and body decoding, origins and the navigation rule, on request fields
// a page controls. The body may be expanded past the size limit (see fuzz::expand).
#include "host/framework/ipc_protocol.hpp"
#include "host/framework/page_guard.hpp"
#include "host/fuzz/fuzz_input.hpp"

#include <string>

namespace {

// Requests, navigations and found origins are all compared with this text exactly.
constexpr std::string_view app_origin = "velmora://localhost";
constexpr std::string_view expected_key = "HelloWorldHelloWorld";

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool is_scheme(std::string_view text) {
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // An empty text, or one starting with anything but a letter, is refused. The loop then checks
  // the first character again without harm.
  if (text.empty() || !alpha(text[0])) return false;
  for (const char c : text)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// Percent-encodes every byte, letters included, in lowercase hex, so that decoding in command_of
// is exercised on each byte.
std::string encode_all(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // High nibble first: byte 0x2F gives '%', '2', 'f'.
    out += {'%', hex[byte >> 4], hex[byte & 15]};
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  using fuzz::expect;
  fuzz::Fields fields(data, size);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::string_view method = fields.next();
  const std::string_view origin = fields.next();
  const std::string_view key = fields.next();
  const std::string_view uri = fields.next();
  const std::string_view content_type = fields.next();
  const std::string_view body = fields.next();
  // These bits decide whether the origin and key headers exist at all, apart from their text, so
  // both an absent header and an empty one are tried.
  const bool with_origin = size > 0 && (data[0] & 1);
  const bool with_key = size > 0 && (data[0] & 2);

  const ipc::Verdict verdict = ipc::screen({.method = method,
                                            .origin_header = with_origin ? std::optional(origin) : std::nullopt,
                                            .app_origin = app_origin,
                                            .key = with_key ? std::optional(key) : std::nullopt,
                                            .expected_key = expected_key});
  // Only one direction is asserted: an accepted request must meet every one of these conditions at
  // once.
  if (verdict == ipc::Verdict::accept)
    expect(method == "POST" && with_origin && origin == app_origin && with_key && key == expected_key,
           "only a POST of the application's origin with the key is let in", whole);
  if (verdict == ipc::Verdict::preflight)
    expect(method == "OPTIONS" && with_origin && origin == app_origin, "a preflight comes from the application", whole);
  // Checked on every input, present or not, including keys whose lengths differ from the expected
  // one.
  expect(ipc::keys_equal(key, expected_key) == (key == expected_key), "keys compare whole", whole);

  if (const auto command = ipc::command_of(uri))
    expect(uri.starts_with("ipc://localhost/") && !command->empty(), "a command comes from the IPC origin", whole);
  // The method field doubles as a command name. The query and fragment appended after it must not
  // leak into the decoded name.
  if (!method.empty()) {
    const auto again = ipc::command_of("ipc://localhost/" + encode_all(method) + "?x#y");
    expect(again && *again == method, "an encoded command decodes to itself", whole);
  }

  // Origins are checked on the URI, the origin field and the whole raw input. An empty result
  // means no origin was found and skips the checks.
  for (const std::string_view url : {uri, origin, whole}) {
    const std::string found = ipc::origin_of(url);
    if (found.empty()) continue;
    expect(found == ipc::lower(found) && found.find("://") != std::string::npos, "an origin is scheme://authority",
           url);
    // The scheme is the origin's text before its first "://". Case aside, it must equal the
    // input's own text up to its first colon.
    const std::string scheme = found.substr(0, found.find("://"));
    expect(is_scheme(scheme) && ipc::lower(url.substr(0, scheme.size() + 1)) == scheme + ":",
           "the scheme is the address's own, up to its first colon", url);
    expect(found.find_first_of("/?#@", found.find("://") + 3) == std::string::npos, "an origin has no path", url);
    // Appending a path, a query and a fragment must give back the same origin.
    expect(ipc::origin_of(found + "/a?b#c") == found, "an origin is its own origin", url);
    // With the false argument as given, an allowed navigation must lead to the application's
    // origin.
    if (judge_navigation(url, app_origin, false) == Navigation::allow)
      expect(found == app_origin, "only the application's pages are shown", url);
  }

  // Expanded to two bytes past the limit, so bodies just over max_json_arguments are reachable
  // from short inputs.
  const std::string long_body = fuzz::expand(body, ipc::max_json_arguments + 2);
  std::vector<std::uint8_t> bytes(long_body.begin(), long_body.end());
  const auto decoded = ipc::decode_body(content_type, std::move(bytes));
  if (const auto* arguments = std::get_if<ipc::Arguments>(&decoded)) {
    // A raw body must keep every byte and faces no size check here. Only JSON arguments are bound
    // by the limit.
    if (arguments->raw)
      expect(arguments->raw->size() == long_body.size(), "a raw body is kept whole", whole);
    else
      expect(long_body.size() <= ipc::max_json_arguments, "JSON arguments are within the size limit", whole);
  }
  return 0;
}
