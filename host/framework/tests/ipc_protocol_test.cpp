#include "host/framework/ipc_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::ipc {
namespace {

constexpr std::string_view page = "velmora://localhost";
constexpr std::string_view key = "HelloWorldHelloWorld";

TEST(IpcScreen, LetsInOnlyPostsAndPreflightsFromThePageWithTheKey) {
  struct Case {
    std::string_view method;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> given_key;
    Verdict expected;
  };
  const Case cases[] = {
      {"POST", page, key, Verdict::accept},
      {"OPTIONS", page, std::nullopt, Verdict::preflight},
      {"GET", page, key, Verdict::method_not_allowed},
      {"PUT", page, key, Verdict::method_not_allowed},
      {"post", page, key, Verdict::method_not_allowed},
      {"POST", std::nullopt, key, Verdict::foreign_origin},
      {"POST", "null", key, Verdict::foreign_origin},
      {"POST", "https://velmora.kestrune.com", key, Verdict::foreign_origin},
      {"OPTIONS", "velmora://evil", std::nullopt, Verdict::foreign_origin},
      {"POST", page, std::nullopt, Verdict::wrong_key},
      {"POST", page, "", Verdict::wrong_key},
      {"POST", page, "HelloWorldHelloWorlD", Verdict::wrong_key},
      {"POST", page, "HelloWorldHelloWorld ", Verdict::wrong_key},
      {"POST", page, "HelloWorldHelloWorl", Verdict::wrong_key},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screen({.method = c.method,
                      .origin_header = c.origin,
                      .app_origin = page,
                      .key = c.given_key,
                      .expected_key = key}),
              c.expected)
        << c.method << " " << c.origin.value_or("(none)") << " " << c.given_key.value_or("(none)");
  }
}

TEST(IpcScreen, RefusesEverythingWhileThePageHasNoOrigin) {
  EXPECT_EQ(screen({.method = "POST", .origin_header = "", .app_origin = "", .key = key, .expected_key = key}),
            Verdict::foreign_origin);
}

TEST(IpcKeys, CompareWholeKeys) {
  EXPECT_TRUE(keys_equal(key, key));
  EXPECT_FALSE(keys_equal("", key));
  EXPECT_FALSE(keys_equal(std::string(key) + "x", key));
  EXPECT_FALSE(keys_equal(std::string_view(key).substr(0, 19), key));
  EXPECT_FALSE(keys_equal("XelloWorldHelloWorld", key));
}

TEST(IpcCommand, IsThePercentDecodedPath) {
  EXPECT_EQ(command_of("ipc://localhost/plugin%3Adialog%7Csave"), "plugin:dialog|save");
  EXPECT_EQ(command_of("ipc://localhost/quit"), "quit");
  EXPECT_EQ(command_of("ipc://localhost/quit?x=1"), "quit");
  EXPECT_EQ(command_of("ipc://localhost/a%2Fb%20c%zz%4"), "a/b c%zz%4");
  EXPECT_EQ(command_of("ipc://localhost/"), std::nullopt);
  EXPECT_EQ(command_of("ipc://other/quit"), std::nullopt);
  EXPECT_EQ(command_of("velmora://localhost/quit"), std::nullopt);
}

TEST(IpcOrigin, IsSchemeAndHost) {
  EXPECT_EQ(origin_of("velmora://localhost/index.html?x#y"), "velmora://localhost");
  EXPECT_EQ(origin_of("velmora://localhost"), "velmora://localhost");
  EXPECT_EQ(origin_of("HTTPS://Example.com:8443/a"), "https://example.com:8443");
  EXPECT_EQ(origin_of("about:blank"), "");
  EXPECT_EQ(origin_of(""), "");
}

// The scheme is what comes before the first ":", by the URI rules; "://" elsewhere is not one.
TEST(IpcOrigin, ParsesTheSchemeByTheUriRules) {
  EXPECT_EQ(origin_of("about:blank#://x"), "");
  EXPECT_EQ(origin_of("about:blank?velmora://localhost"), "");
  EXPECT_EQ(origin_of("javascript:void('://x')"), "");
  EXPECT_EQ(origin_of("data:text/html,velmora://localhost/"), "");
  EXPECT_EQ(origin_of("1http://example.com/"), "");
  EXPECT_EQ(origin_of("ht tp://example.com/"), "");
  EXPECT_EQ(origin_of("://example.com/"), "");
  EXPECT_EQ(origin_of("file:///etc/passwd"), "");
  EXPECT_EQ(origin_of("https:example.com"), "");
  EXPECT_EQ(origin_of("web+app.v2-x://Host/a"), "web+app.v2-x://host");
  EXPECT_EQ(origin_of("https://user:secret@Example.com:8443/a"), "https://example.com:8443");
}

TEST(IpcBody, JsonIsParsedAndAnythingElseIsRaw) {
  auto json = decode_body("application/json", {'{', '"', 'a', '"', ':', '1', '}'});
  ASSERT_TRUE(std::holds_alternative<Arguments>(json));
  EXPECT_EQ(std::get<Arguments>(json).json, nlohmann::json({{"a", 1}}));
  EXPECT_EQ(std::get<Arguments>(json).text, R"({"a":1})");
  EXPECT_FALSE(std::get<Arguments>(json).raw);

  // The parsed object keeps one of a repeated key; the text keeps both.
  const std::string repeated = R"({"a":1,"a":2})";
  auto twice = decode_body("application/json", std::vector<std::uint8_t>(repeated.begin(), repeated.end()));
  ASSERT_TRUE(std::holds_alternative<Arguments>(twice));
  EXPECT_EQ(std::get<Arguments>(twice).json.size(), 1u);
  EXPECT_EQ(std::get<Arguments>(twice).text, repeated);

  auto empty = decode_body("application/json; charset=utf-8", {});
  ASSERT_TRUE(std::holds_alternative<Arguments>(empty));
  EXPECT_EQ(std::get<Arguments>(empty).json, nlohmann::json::object());

  auto broken = decode_body("Application/JSON", {'{'});
  ASSERT_TRUE(std::holds_alternative<std::string>(broken));

  auto raw = decode_body("application/octet-stream", {0, 1, 2, '{'});
  ASSERT_TRUE(std::holds_alternative<Arguments>(raw));
  EXPECT_EQ(std::get<Arguments>(raw).raw, (std::vector<std::uint8_t>{0, 1, 2, '{'}));
}

std::variant<Arguments, std::string> decode_json(std::string_view text) {
  return decode_body("application/json", std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(IpcBody, JsonArgumentsNestedTooDeeplyAreRefusedBeforeTheyAreParsed) {
  const std::string too_deep = "the JSON arguments are nested deeper than 512 levels";
  const std::string within_strings = R"({"a":")" + std::string(1000, '[') + R"(\"{{{{{{"})";
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> refusal;
  } cases[] = {
      {"arrays at the deepest", nested(512), std::nullopt},
      {"arrays one deeper", nested(513), too_deep},
      {"objects and arrays mixed", R"({"payload":)" + nested(256, R"({"a":[)", "]}") + "}", too_deep},
      {"a payload nested 100,000 deep", R"({"event":"e","payload":)" + nested(100000) + "}", too_deep},
      {"an unclosed nest is refused by depth, not read", std::string(1000000, '['), too_deep},
      {"brackets inside strings", within_strings, std::nullopt},
      {"an escaped quote keeps the string open", R"(["\")" + std::string(600, '[') + R"("])", std::nullopt},
      {"an escaped backslash ends it", R"(["\\",)" + nested(512) + "]", too_deep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text_refusal(c.text), c.refusal) << c.what;
    const auto decoded = decode_json(c.text);
    if (c.refusal) {
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.what;
      EXPECT_EQ(std::get<std::string>(decoded), *c.refusal) << c.what;
    } else {
      EXPECT_TRUE(std::holds_alternative<Arguments>(decoded)) << c.what;
    }
  }
}

TEST(IpcBody, JsonArgumentsOverTheSizeLimitAreRefused) {
  const std::string at_limit = "\"" + std::string(max_json_arguments - 2, 'x') + "\"";
  EXPECT_TRUE(std::holds_alternative<Arguments>(decode_json(at_limit)));
  const auto over = decode_json(at_limit + " ");
  ASSERT_TRUE(std::holds_alternative<std::string>(over));
  EXPECT_EQ(std::get<std::string>(over), "the request body is larger than the limit of 1048576 bytes");
  // A raw body is not JSON and has the limit of a held body.
  EXPECT_TRUE(std::holds_alternative<Arguments>(
      decode_body("application/octet-stream", std::vector<std::uint8_t>(max_json_arguments + 1, '['))));
}

TEST(IpcBody, LimitsByRouteAndContentType) {
  EXPECT_EQ(body_limit(true, "application/json"), max_streamed_body);
  EXPECT_EQ(body_limit(true, "application/octet-stream"), max_streamed_body);
  EXPECT_EQ(body_limit(false, "application/json"), max_json_arguments);
  EXPECT_EQ(body_limit(false, "Application/JSON; charset=utf-8"), max_json_arguments);
  EXPECT_EQ(body_limit(false, "application/octet-stream"), max_held_body);
  EXPECT_EQ(body_limit(false, "application/jsonx"), max_held_body);
}

}  // namespace
}  // namespace velmora::ipc
