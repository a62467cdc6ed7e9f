/*
 * Answers the page's open_url command: the address is checked against the access policy, then
 * opened in the desktop's default program. The scheme is lowered before the check, so the policy
 * and the launch see the same text. open_with_desktop drops mail attachment parameters and
 * launches through GIO without blocking; its callback settles the responder later.
 */
#include "host/plugins/opener_plugin.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework/gobject_ref.hpp"
#include "host/framework/ipc_protocol.hpp"
#include "host/framework/percent_decode.hpp"
#include "host/plugins/plugin_scripts.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace velmora {
namespace {

class OpenerPlugin final : public Plugin {
 public:
  OpenerPlugin() : Plugin("opener", scripts::opener_plugin) { add_command("open_url", open_url); }

 private:
  static void open_url(Invocation& call) {
    const nlohmann::json& args = call.request.arguments.json;
    // value() gives null for a missing key, so a missing url and a url that is not text are
    // refused alike.
    if (!args.is_object() || !args.value("url", nlohmann::json()).is_string()) {
      call.responder.reject("open_url takes a url");
      return;
    }
    // The page and the policy agree on one form: a scheme is the same in any letter case.
    const std::string url = with_lower_case_scheme(args["url"].get_ref<const std::string&>());
    if (auto refusal = call.app.state<AppContext>()->access_policy.open_url_refusal(url)) {
      call.responder.reject(*refusal);
      return;
    }
    // The responder is copied into the callback because the launch finishes after open_url has
    // returned.
    open_with_desktop(url, [responder = call.responder](std::optional<std::string> failure) {
      if (failure)
        responder.reject(*failure);
      else
        responder.resolve(nullptr);
    });
  }
};

// "attach", "attachment" and the like, however written.
bool names_attachment(std::string_view parameter) {
  // Only the part before the first "=" is checked, after percent-decoding and lowering, with
  // leading spaces and tabs skipped. So "%41ttach=x" and " Attachment=y" both match.
  const std::string name = ipc::lower(percent_decode(parameter.substr(0, parameter.find('='))));
  const auto start = name.find_first_not_of(" \t");
  return start != std::string::npos && std::string_view(name).substr(start).starts_with("attach");
}

}  // namespace

std::string with_lower_case_scheme(std::string_view url) {
  const auto colon = url.find(':');
  const std::string_view scheme = url.substr(0, colon);
  const bool is_scheme =
      colon != std::string_view::npos && !scheme.empty() && g_ascii_isalpha(scheme[0]) &&
      std::ranges::all_of(scheme, [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; });
  if (!is_scheme) return std::string(url);
  return ipc::lower(scheme) + std::string(url.substr(colon));
}

std::string without_mail_attachments(std::string_view url) {
  constexpr std::string_view mailto = "mailto:";
  const auto query = url.find('?');
  // The prefix is compared in lower case. A mail address without "?" has no parameters and is
  // returned whole.
  if (ipc::lower(url.substr(0, mailto.size())) != mailto || query == std::string_view::npos) return std::string(url);
  std::string kept(url.substr(0, query));
  std::string_view rest = url.substr(query + 1);
  char separator = '?';
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view parameter = rest.substr(0, amp);
    // Empty parameters, as from "&&", are dropped. The first kept one gets "?", later ones "&", so
    // "mailto:a@b?attach=/x&subject=hi" becomes "mailto:a@b?subject=hi".
    if (!parameter.empty() && !names_attachment(parameter)) {
      kept += separator;
      kept += parameter;
      separator = '&';
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return kept;
}

void open_with_desktop(std::string_view url, std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  const std::string address = without_mail_attachments(url);
  g_app_info_launch_default_for_uri_async(
      address.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the function handed over as user data below, so it is released whichever way
        // the launch ends.
        const auto done = take_from_glib<Done>(data);
        GErrorPtr error;
        const bool opened = g_app_info_launch_default_for_uri_finish(result, error.out());
        // The launch is finished even when no callback was given, so its error is still collected
        // and released.
        if (!*done) return;
        if (opened)
          (*done)(std::nullopt);
        else
          (*done)(std::string(error ? error->message : "the address could not be opened"));
      },
      give_to_glib(std::make_unique<Done>(std::move(done))));
}

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace velmora
