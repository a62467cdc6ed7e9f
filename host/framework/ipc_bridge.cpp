#include "host/framework/running_app.hpp"

#include "host/framework/ipc_protocol.hpp"
#include "host/framework/scheme_response.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace velmora::detail {

void RunningApp::serve_ipc_request(WebKitURISchemeRequest* request) {
  WebViewRecord* record = record_of(webkit_uri_scheme_request_get_web_view(request));
  const std::string origin = record ? page_origin(*record) : std::string();
  ipc::Headers headers = request_headers(request);
  auto header = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto found = headers.find(ipc::lower(name));
    if (found == headers.end()) return std::nullopt;
    return std::string_view(found->second);
  };

  const ipc::Verdict verdict = ipc::screen({.method = webkit_uri_scheme_request_get_http_method(request),
                                            .origin_header = header("origin"),
                                            .page_origin = origin,
                                            .key = header(ipc::key_header),
                                            .expected_key = invoke_key_});
  switch (verdict) {
    case ipc::Verdict::method_not_allowed:
      finish_with_response(request, 405, "text/plain", {{"Allow", "POST, OPTIONS"}}, {});
      return;
    case ipc::Verdict::foreign_origin:
      finish_with_response(request, 403, "text/plain", {}, {});
      return;
    case ipc::Verdict::wrong_key:
      // Dropped: the request is never finished, so the caller learns nothing.
      std::fprintf(stderr, "%s: dropped an IPC request to %s with a wrong key\n", settings_.package_name.c_str(),
                   webkit_uri_scheme_request_get_uri(request));
      return;
    case ipc::Verdict::preflight:
      finish_with_response(request, 204, "text/plain",
                           {{"Access-Control-Allow-Origin", origin},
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
    finish_with_response(request, 404, "text/plain", {{"Access-Control-Allow-Origin", origin}}, {});
    return;
  }
  std::string content_type(header("content-type").value_or("application/json"));
  std::size_t expected_size = 0;
  if (const auto length = header("content-length")) expected_size = std::strtoull(std::string(*length).c_str(), nullptr, 10);
  auto read = std::make_unique<BodyRead>(BodyRead{.app = this,
                            .request = GRef<WebKitURISchemeRequest>::share(request),
                            .stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request)),
                            .call = {.command = std::move(*command),
                                     .arguments = {},
                                     .headers = std::move(headers),
                                     .window_label = record->label,
                                     .webview_label = record->label,
                                     .origin = origin,
                                     .page_url = page_url(*record)},
                            .content_type = std::move(content_type)});
  // A stated length only sizes the first buffer; the body read decides the real size.
  read->data.reserve(std::min<std::size_t>(expected_size, std::size_t{256} << 20) + 1);
  read_body(std::move(read));
}

void RunningApp::read_body(std::unique_ptr<BodyRead> read) {
  if (!read->stream) {
    read->app->finish_body(*read);
    return;
  }
  // Room for as much again as has arrived so far: small bodies stay small, big ones take few reads.
  const std::size_t room = std::clamp<std::size_t>(read->filled, std::size_t{64} << 10, std::size_t{8} << 20);
  if (read->data.size() < read->filled + room) read->data.resize(std::max(read->data.capacity(), read->filled + room));
  // The read owns itself while GLib holds it; the callback takes it back.
  BodyRead& pending = *read;
  g_input_stream_read_async(
      pending.stream.get(), pending.data.data() + pending.filled, pending.data.size() - pending.filled,
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        auto read = take_from_glib<BodyRead>(data);
        GErrorPtr error;
        const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, error.out());
        if (got < 0) {
          finish_with_error(read->request.get(), error ? error->message : "reading the request failed");
          return;
        }
        if (got == 0) {
          read->data.resize(read->filled);
          read->app->finish_body(*read);
          return;
        }
        read->filled += static_cast<std::size_t>(got);
        read_body(std::move(read));
      },
      give_to_glib(std::move(read)));
}

void RunningApp::finish_body(BodyRead& read) {
  const std::string origin = read.call.origin;
  Responder responder([request = read.request, origin](Reply reply) {
    const bool ok = reply.ok;
    const std::string text = reply.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    finish_with_response(request.get(), 200, "application/json",
                         {{"Access-Control-Allow-Origin", origin},
                          {"Access-Control-Expose-Headers", std::string(ipc::status_header)},
                          {std::string(ipc::status_header), ok ? "ok" : "error"}},
                         std::vector<std::uint8_t>(text.begin(), text.end()));
  });
  auto decoded = ipc::decode_body(read.content_type, std::move(read.data));
  if (auto* error = std::get_if<std::string>(&decoded)) {
    responder.reject(*error);
    return;
  }
  read.call.arguments = std::move(std::get<ipc::Arguments>(decoded));
  dispatch(Invocation{*this, std::move(read.call), std::move(responder)});
}

gboolean RunningApp::on_script_message(WebViewRecord& record, JSCValue* message,
                                       WebKitScriptMessageReply* reply) {
  const auto json_text = GCharPtr::adopt(jsc_value_to_json(message, 0));
  nlohmann::json envelope = json_text ? nlohmann::json::parse(json_text.get(), nullptr, false) : nlohmann::json();
  const std::string key = envelope.is_object() && envelope.value("key", nlohmann::json()).is_string()
                              ? envelope["key"].get<std::string>()
                              : std::string();
  const std::string origin = page_origin(record);
  if (origin.empty() || !ipc::keys_equal(key, invoke_key_) || !envelope.value("cmd", nlohmann::json()).is_string()) {
    std::fprintf(stderr, "%s: dropped an IPC message with a wrong key\n", settings_.package_name.c_str());
    record.unanswered.push_back(ScriptReplyPtr::share(reply));
    return TRUE;
  }

  InvokeRequest call{.command = envelope["cmd"].get<std::string>(),
                     .arguments = {},
                     .headers = {},
                     .window_label = record.label,
                     .webview_label = record.label,
                     .origin = origin,
                     .page_url = page_url(record)};
  const nlohmann::json options = envelope.value("options", nlohmann::json::object());
  if (options.is_object() && options.value("headers", nlohmann::json()).is_object())
    for (const auto& [name, value] : options["headers"].items())
      if (value.is_string()) call.headers[ipc::lower(name)] = value.get<std::string>();
  nlohmann::json payload = envelope.value("payload", nlohmann::json::object());
  const auto type = call.headers.find("content-type");
  if (type != call.headers.end() && ipc::lower(type->second) != "application/json") {
    std::vector<std::uint8_t> bytes;
    if (payload.is_array())
      for (const auto& item : payload)
        bytes.push_back(item.is_number_unsigned() ? static_cast<std::uint8_t>(item.get<unsigned>()) : 0);
    call.arguments.raw = std::move(bytes);
  } else {
    // A script object has no repeated keys, so its text loses nothing.
    call.arguments.text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    call.arguments.json = std::move(payload);
  }

  Responder responder([reply = ScriptReplyPtr::share(reply),
                        context = GRef<JSCContext>::share(jsc_value_get_context(message))](Reply answer) {
    const std::string text = nlohmann::ordered_json{{"ok", answer.ok}, {"value", answer.value}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto value = GRef<JSCValue>::adopt(jsc_value_new_from_json(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  });
  dispatch(Invocation{*this, std::move(call), std::move(responder)});
  return TRUE;
}

void RunningApp::dispatch(Invocation&& invocation) {
  const std::string& command = invocation.request.command;
  if (command == ipc::channel_command) {
    answer_channel_data(invocation);
    return;
  }
  if (!command.starts_with(ipc::plugin_prefix)) {
    if (!handler_ || !handler_(invocation)) invocation.responder.reject("Command " + command + " not found");
    return;
  }
  const InvokeRequest& call = invocation.request;
  if (auto refusal = settings_.check_access(command, {.window_label = call.window_label,
                                                      .webview_label = call.webview_label,
                                                      .own_origin = call.origin == origin_,
                                                      .page_url = call.page_url})) {
    invocation.responder.reject(std::move(*refusal));
    return;
  }
  const std::string_view rest = std::string_view(command).substr(ipc::plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  const std::string plugin_name(rest.substr(0, bar));
  const std::string command_name(bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1));
  for (auto& plugin : plugins_) {
    if (plugin->name() != plugin_name) continue;
    Responder responder = invocation.responder;
    if (!plugin->dispatch(command_name, std::move(invocation)))
      responder.reject("Command " + command_name + " not found");
    return;
  }
  invocation.responder.reject("plugin " + plugin_name + " not found");
}

void RunningApp::answer_channel_data(Invocation& invocation) {
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& record : views_) {
    if (record->label != invocation.request.webview_label) continue;
    while (!record->events.empty()) {
      events.push_back(std::move(record->events.front()));
      record->events.pop_front();
    }
    record->woken = false;
  }
  invocation.responder.resolve(std::move(events));
}

}  // namespace velmora::detail
