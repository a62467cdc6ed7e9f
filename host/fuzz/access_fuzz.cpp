// The access check and the link opener's address check, on commands, labels and addresses a
// page may send.
#include "config/access_policy.hpp"
#include "host/fuzz/fuzz_input.hpp"

// Each input is cut into five NUL-separated fields. The low bit of the first byte decides whether
// the call comes from the application's own pages or from a remote page at the address field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  using fuzz::expect;
  // Built once and kept for every run, so each input is judged against the same policy.
  static const AccessPolicy policy = build_access_policy();
  fuzz::Fields fields(data, size);
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::string_view command = fields.next();
  const std::string_view window = fields.next();
  const std::string_view webview = fields.next();
  const std::string_view address = fields.next();
  const std::string_view pattern = fields.next();
  const bool local = size > 0 && (data[0] & 1);

  const AccessDecision decision =
      policy.check(command, window, webview, local ? CallOrigin::app() : CallOrigin::remote(std::string(address)));
  if (decision.allowed()) {
    expect(local && window == "main" && policy.allowed_commands().contains(command),
           "only the main window's own pages may call a granted command", whole);
  } else {
    // Every refusal must carry this exact text, whatever caused it.
    expect(decision.refusal == "Command " + std::string(command) + " not allowed by ACL", "the refusal's text", whole);
  }

  // Both the address field and the whole raw input are tried, so addresses holding NUL bytes also
  // reach the opener's check.
  for (const std::string_view url : {address, whole}) {
    if (const auto refusal = policy.open_url_refusal(url)) {
      expect(*refusal == "Not allowed to open url " + std::string(url), "the opener's refusal", url);
    } else {
      expect(url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
                 url.starts_with("https://"),
             "the opener opens web, mail and telephone addresses only", url);
    }
  }

  // glob_match takes the pattern first. "*" must match any address, and any pattern must match its
  // own literal text.
  expect(glob_match("*", address), "a star matches anything", whole);
  expect(glob_match(pattern, pattern), "a pattern matches its own text", whole);
  return 0;
}
