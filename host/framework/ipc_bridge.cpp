/*
 * Receives IPC requests from pages over the custom URI scheme and over script messages. It screens
 * each one, routes it through the dispatcher, and answers through a Responder that writes back to
 * the scheme request or the script reply. Both paths get a route before reading any body, then
 * check the body against the limit for that route and content type. Streamed routes get their body
 * piped into the command; others have it read whole, decoded and run. Requests with a wrong key
 * are held unanswered in the view's HeldRequests.
 */
#include "host/framework/running_app.hpp"

#include "host/framework/ipc_protocol.hpp"
#include "host/framework/request_body.hpp"
#include "host/framework/scheme_response.hpp"
#include "host/framework/script_bytes.hpp"

#include <charconv>

namespace velmora::detail {
namespace {

// One text for every held request that is failed, so a failure does not say why the request was
// held.
constexpr std::string_view dropped = "the request was dropped";

// The body size a request states, if it states one that can be read.
std::optional<std::uint64_t> stated_length(const ipc::Headers& headers) {
  // Only an all-digit value counts: "12" gives 12, while "12 ", "-1", an empty value or a number
  // too large for 64 bits gives nothing, and the request then goes on with no stated size.
  const auto found = headers.find("content-length");
  if (found == headers.end()) return std::nullopt;
  std::uint64_t length = 0;
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

}  // namespace

void HeldRequests::hold(std::variant<SchemeRequestPtr, ScriptReplyPtr> request) {
  held_.push_back(std::move(request));
  // Once more than most requests are held, the oldest is failed at once, so repeated wrong keys
  // cannot make the host hold requests without end.
  if (held_.size() > most) {
    auto oldest = std::move(held_.front());
    held_.pop_front();
    // A throwaway HeldRequests reuses release_all to fail just that one request.
    HeldRequests failing;
    failing.held_.push_back(std::move(oldest));
    failing.release_all();
  }
}

void HeldRequests::release_all() {
  // Failed like a request that never reached the host: the sender still learns nothing.
  for (auto& request : held_) {
    if (auto* scheme = std::get_if<SchemeRequestPtr>(&request))
      finish_with_error(scheme->get(), dropped);
    else
      webkit_script_message_reply_return_error_message(std::get<ScriptReplyPtr>(request).get(),
                                                       std::string(dropped).c_str());
  }
  held_.clear();
}

void RunningApp::serve_ipc_request(WebKitURISchemeRequest* request) {
  WebViewRecord* record = record_of(webkit_uri_scheme_request_get_web_view(request));
  ipc::Headers headers = request_headers(request);
  auto header = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto found = headers.find(ipc::lower(name));
    if (found == headers.end()) return std::nullopt;
    return std::string_view(found->second);
  };

  // The gate asks for the application's own origin, whatever page the view shows.
  const ipc::Verdict verdict = ipc::screen({.method = webkit_uri_scheme_request_get_http_method(request),
                                            .origin_header = header("origin"),
                                            .app_origin = origin_,
                                            .key = header(ipc::key_header),
                                            .expected_key = invoke_key_});
  // A view the app has no record of gets 403 for every verdict except method_not_allowed, which
  // still gets 405.
  if (!record && verdict != ipc::Verdict::method_not_allowed) {
    finish_with_response(request, 403, "text/plain", {}, {});
    return;
  }
  switch (verdict) {
    case ipc::Verdict::method_not_allowed:
      finish_with_response(request, 405, "text/plain", {{"Allow", "POST, OPTIONS"}}, {});
      return;
    case ipc::Verdict::foreign_origin:
      finish_with_response(request, 403, "text/plain", {}, {});
      return;
    case ipc::Verdict::wrong_key:
      // Held unanswered, so that the caller learns nothing; the line never shows the key.
      log_.write_throttled("wrong key", "dropped an IPC request with a wrong key");
      // record is not null here, because the check above returned for a null record on every
      // verdict except method_not_allowed.
      record->wrong_key.hold(SchemeRequestPtr::share(request));
      return;
    case ipc::Verdict::preflight:
      // The preflight answer allows only the app's origin, with POST and any headers, and lets it
      // read the status header.
      finish_with_response(request, 204, "text/plain",
                           {{"Access-Control-Allow-Origin", origin_},
                            {"Access-Control-Allow-Methods", "POST, OPTIONS"},
                            {"Access-Control-Allow-Headers", "*"},
                            {"Access-Control-Expose-Headers", std::string(ipc::status_header)}},
                           {});
      return;
    case ipc::Verdict::accept:
      break;
  }

  auto command = ipc::command_of(webkit_uri_scheme_request_get_uri(request));
  if (!command) {
    // Even the 404 carries the allow-origin header, like every answer to the app's origin below.
    finish_with_response(request, 404, "text/plain", {{"Access-Control-Allow-Origin", origin_}}, {});
    return;
  }
  // The responder holds its own reference to the scheme request, so the request stays valid until
  // the answer, which may come after this function returns. Every answer through it is a 200:
  // success or failure travels in the status header, and the body is the value's compact JSON with
  // invalid UTF-8 replaced.
  Responder responder([request = SchemeRequestPtr::share(request), origin = origin_](const Reply& reply) {
    const std::string text = reply.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    finish_with_response(request.get(), 200, "application/json",
                         {{"Access-Control-Allow-Origin", origin},
                          {"Access-Control-Expose-Headers", std::string(ipc::status_header)},
                          {std::string(ipc::status_header), reply.ok ? "ok" : "error"}},
                         std::vector<std::uint8_t>(text.begin(), text.end()));
  });
  // A request with no content type is treated as JSON.
  const std::string content_type(header("content-type").value_or("application/json"));
  const std::optional<std::uint64_t> length = stated_length(headers);
  InvokeRequest call{.command = std::move(*command),
                     .arguments = {},
                     .headers = std::move(headers),
                     .window_label = record->label,
                     .webview_label = record->label,
                     .origin = page_origin(*record),
                     .page_url = page_url(*record)};

  // Everything that can refuse the request is asked before any of its body is read.
  auto routed = dispatcher_.route(call);
  if (auto* refusal = std::get_if<std::string>(&routed)) {
    responder.reject(std::move(*refusal));
    return;
  }
  const Route route = std::get<Route>(routed);
  // The stated length is checked against the route's limit before any reading. The limit is also
  // passed to the body readers in deliver_body, so a body that states no length is still bounded.
  const std::uint64_t limit = ipc::body_limit(route.streamed(), content_type);
  if (length && *length > limit) {
    responder.reject(ipc::body_limit_refusal(limit));
    return;
  }
  // size_hint is 0 when no length was stated.
  deliver_body(route, Invocation{*this, std::move(call), std::move(responder)}, content_type,
               GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request)), length.value_or(0));
}

void RunningApp::stream_into_command(const Route& route, Invocation& invocation, GRef<GInputStream> body) {
  auto opened = dispatcher_.open_body(route, invocation);
  if (auto* refusal = std::get_if<std::string>(&opened)) {
    invocation.responder.reject(std::move(*refusal));
    return;
  }
  stream_body(std::move(body), std::move(std::get<BodyTarget>(opened)), ipc::max_streamed_body, invocation.responder);
}

void RunningApp::deliver_body(Route route, Invocation&& invocation, std::string content_type, GRef<GInputStream> body,
                              std::uint64_t size_hint) {
  // A streamed route skips the whole-body read: open_body supplies the command's target, and the
  // body is piped into it up to max_streamed_body.
  if (route.streamed()) {
    stream_into_command(route, invocation, std::move(body));
    return;
  }
  // The invocation moves to the heap so that the read callback, which may run after this returns,
  // owns it. The callback also captures this and dispatcher_.
  auto call = std::make_shared<Invocation>(std::move(invocation));
  // The route is not streamed here, so this is the whole-body limit for the content type.
  const std::uint64_t limit = ipc::body_limit(false, content_type);
  read_whole_body(std::move(body), limit, size_hint,
                  [this, route, call, content_type = std::move(content_type)](WholeBody read) {
                    if (auto* failure = std::get_if<std::string>(&read)) {
                      call->responder.reject(std::move(*failure));
                      return;
                    }
                    // Arguments are set, and the request run, only after the body has been read
                    // and decoded; a failure at either step rejects the request.
                    auto decoded = ipc::decode_body(content_type, std::move(std::get<std::vector<std::uint8_t>>(read)));
                    if (auto* error = std::get_if<std::string>(&decoded)) {
                      call->responder.reject(std::move(*error));
                      return;
                    }
                    call->request.arguments = std::move(std::get<ipc::Arguments>(decoded));
                    dispatcher_.run(route, std::move(*call));
                  });
}

gboolean RunningApp::on_script_message(WebViewRecord& record, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto refuse = [reply](std::string_view text) {
    webkit_script_message_reply_return_error_message(reply, std::string(text).c_str());
  };
  // The channel is open to every page the view shows: only the application's own pages may use it.
  if (page_origin(record) != origin_) {
    refuse("forbidden origin");
    return TRUE;
  }
  // The body is taken apart from the envelope and bounded as a request's body; the rest is read
  // as JSON arguments, within their size and depth before it is parsed.
  if (!jsc_value_is_object(message) || jsc_value_is_array(message)) {
    refuse("the IPC message cannot be read");
    return TRUE;
  }
  const auto payload = GRef<JSCValue>::adopt(jsc_value_object_get_property(message, "payload"));
  jsc_value_object_delete_property(message, "payload");
  const auto envelope_text = GCharPtr::adopt(jsc_value_to_json(message, 0));
  // jsc_value_to_json may give null; the envelope then becomes a JSON null below and is refused as
  // unreadable.
  if (envelope_text) {
    if (auto refusal = ipc::json_text_refusal(envelope_text.get())) {
      refuse(*refusal);
      return TRUE;
    }
  }
  // Parsing without exceptions gives a discarded value for bad text, which is not an object and so
  // is refused.
  nlohmann::json envelope =
      envelope_text ? nlohmann::json::parse(envelope_text.get(), nullptr, false) : nlohmann::json();
  if (!envelope.is_object()) {
    refuse("the IPC message cannot be read");
    return TRUE;
  }
  const auto key = envelope.find("key");
  // A missing key, a non-string key and an unequal key are all treated as wrong. The reply is then
  // held unanswered, like a scheme request with a wrong key.
  if (key == envelope.end() || !key->is_string() || !ipc::keys_equal(key->get_ref<const std::string&>(), invoke_key_)) {
    log_.write_throttled("wrong key", "dropped an IPC message with a wrong key");
    record.wrong_key.hold(ScriptReplyPtr::share(reply));
    return TRUE;
  }
  const auto cmd = envelope.find("cmd");
  if (cmd == envelope.end() || !cmd->is_string()) {
    refuse("the IPC message names no command");
    return TRUE;
  }

  InvokeRequest call{.command = cmd->get<std::string>(),
                     .arguments = {},
                     .headers = {},
                     .window_label = record.label,
                     .webview_label = record.label,
                     .origin = page_origin(record),
                     .page_url = page_url(record)};
  // Headers come from options.headers when that is an object. Names are lower-cased and non-string
  // values skipped, and a later name that lowers to the same key overwrites the earlier one.
  const nlohmann::json options = envelope.value("options", nlohmann::json::object());
  if (options.is_object() && options.value("headers", nlohmann::json()).is_object())
    for (const auto& [name, value] : options["headers"].items())
      if (value.is_string()) call.headers[ipc::lower(name)] = value.get<std::string>();
  // The responder holds the reply and the script context until it answers. The page receives an
  // object with an ok member and a value member.
  Responder responder([reply = ScriptReplyPtr::share(reply),
                       context = GRef<JSCContext>::share(jsc_value_get_context(message))](Reply answer) {
    const std::string text = nlohmann::ordered_json{{"ok", answer.ok}, {"value", answer.value}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto value = GRef<JSCValue>::adopt(jsc_value_new_from_json(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  });

  auto routed = dispatcher_.route(call);
  if (auto* refusal = std::get_if<std::string>(&routed)) {
    responder.reject(std::move(*refusal));
    return TRUE;
  }
  const Route& route = std::get<Route>(routed);
  // JSON arguments travel as the payload itself, a binary body as an array of byte values.
  const auto type = call.headers.find("content-type");
  const std::string content_type = type == call.headers.end() ? "application/json" : type->second;
  const std::uint64_t limit = ipc::body_limit(route.streamed(), content_type);
  // For JSON, an undefined payload gives empty text, which decode_body then judges. A payload that
  // cannot be turned into JSON text is refused.
  if (ipc::is_json(content_type)) {
    const bool sent = !jsc_value_is_undefined(payload.get());
    const auto body_text = GCharPtr::adopt(sent ? jsc_value_to_json(payload.get(), 0) : nullptr);
    if (sent && !body_text) {
      responder.reject("the IPC message cannot be read");
      return TRUE;
    }
    // A script object has no repeated keys, so its text loses nothing.
    const std::string_view text = body_text ? std::string_view(body_text.get()) : std::string_view();
    // The text's length is checked before it is copied into bytes and decoded.
    if (text.size() > limit) {
      responder.reject(ipc::body_limit_refusal(limit));
      return TRUE;
    }
    auto decoded = ipc::decode_body(content_type, std::vector<std::uint8_t>(text.begin(), text.end()));
    if (auto* refusal = std::get_if<std::string>(&decoded)) {
      responder.reject(std::move(*refusal));
      return TRUE;
    }
    call.arguments = std::move(std::get<ipc::Arguments>(decoded));
  } else {
    // For any other content type, script_bytes reads the payload as bytes within the limit.
    auto bytes = script_bytes(payload.get(), limit);
    if (auto* refusal = std::get_if<std::string>(&bytes)) {
      responder.reject(std::move(*refusal));
      return TRUE;
    }
    call.arguments.raw = std::move(std::get<std::vector<std::uint8_t>>(bytes));
  }
  Invocation invocation{*this, std::move(call), std::move(responder)};
  // For a streamed route, the bytes already in memory are wrapped in a memory stream and fed
  // through the same path as a scheme request's body. A missing raw body gives an empty stream.
  if (route.streamed()) {
    std::vector<std::uint8_t> body = std::move(invocation.request.arguments.raw).value_or(std::vector<std::uint8_t>{});
    stream_into_command(route, invocation, memory_stream(std::move(body)));
    return TRUE;
  }
  dispatcher_.run(route, std::move(invocation));
  // Every path returns TRUE: the message is refused here, held, or left to the responder.
  return TRUE;
}

// Gathers the queued events of every record whose label equals the requester's web view label, in
// the order of views_, and clears their woken flag. When no record matches, the answer is an empty
// array.
void RunningApp::answer_channel_data(Invocation& invocation) {
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& record : views_) {
    if (record->label != invocation.request.webview_label) continue;
    for (auto& event : record->events.take_all()) events.push_back(std::move(event));
    record->woken = false;
  }
  invocation.responder.resolve(std::move(events));
}

}  // namespace velmora::detail
