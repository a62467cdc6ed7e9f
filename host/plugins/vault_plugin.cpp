/*
 * Registers the "vault" plugin's two commands. Each checks the size of a {text} argument, waits
 * for the per-user key from the SecretKeyStore that setup places in the app state, and then seals
 * or opens the text with it. Both commands share with_text_and_key for checking and key lookup,
 * and differ only in the size limit and the action they pass. If setup has not managed a store,
 * each call is rejected as "unavailable".
 */
#include "host/plugins/vault_plugin.hpp"

#include "config/app_context.hpp"
#include "host/framework/app.hpp"
#include "host/framework/error_log.hpp"
#include "host/plugins/secret_key_store.hpp"

#include <sodium.h>

#include <string>

namespace velmora {
namespace {

// Far above any token; keeps a wrong call from sealing megabytes on the main thread. What may
// be sealed may be opened: the limit of a sealed text follows from it.
constexpr std::size_t kMaxText = 64 * 1024;

// Builds the {code, message} object that every rejection carries.
nlohmann::json failure(std::string_view code, std::string_view message) {
  return {{"code", code}, {"message", message}};
}

class VaultPlugin final : public Plugin {
 public:
  VaultPlugin() : Plugin("vault") {
    add_command("protect", [](Invocation& call) { with_text_and_key(call, kMaxText, protect); });
    // unprotect accepts texts up to sealed_text_size(kMaxText), so anything protect produced stays
    // within its limit.
    add_command("unprotect", [](Invocation& call) { with_text_and_key(call, sealed_text_size(kMaxText), unprotect); });
  }

  void setup(App& app) override {
    // If libsodium cannot start, no key store is managed, and with_text_and_key later rejects
    // every call as unavailable.
    if (sodium_init() < 0) return;
    const auto context = app.state<AppContext>();
    // The log is named after the package when an AppContext is in the app state, and "vault"
    // otherwise. The store's failure messages are written there.
    auto log = std::make_shared<ErrorLog>(context ? context->package_info.package_name : std::string("vault"));
    app.manage(SecretKeyStore::create({}, [log](std::string_view message) { log->write(message); }));
  }

 private:
  using Action = void (*)(const Responder&, const SecretKey&, const std::string&);

  // Runs on the main thread; the answer follows when the key store has answered.
  static void with_text_and_key(Invocation& call, std::size_t max_text, Action action) {
    const nlohmann::json& args = call.request.arguments.json;
    // find is called only on an object. Otherwise text is set to end, so the check below rejects
    // the call.
    const auto text = args.is_object() ? args.find("text") : args.end();
    if (!args.is_object() || text == args.end() || !text->is_string() ||
        text->get_ref<const std::string&>().size() > max_text) {
      call.responder.reject(
          failure("bad-request", "takes {text} of at most 64 KiB (sealed: " + std::to_string(max_text) + " bytes)"));
      return;
    }
    const auto store = call.app.state<SecretKeyStore>();
    if (!store) {
      call.responder.reject(failure("unavailable", "the encryption library could not start"));
      return;
    }
    // The responder and a copy of the text are captured by value, because the key may arrive after
    // this call has returned. A null key rejects with the reason the store gives.
    store->with_key([responder = call.responder, text = text->get<std::string>(), action](const SecretKey* key,
                                                                                          std::string_view reason) {
      if (key)
        action(responder, *key, text);
      else
        responder.reject(failure("unavailable", reason));
    });
  }

  static void protect(const Responder& responder, const SecretKey& key, const std::string& text) {
    responder.resolve(seal_text(key, text));
  }

  static void unprotect(const Responder& responder, const SecretKey& key, const std::string& text) {
    if (auto opened = open_sealed_text(key, text))
      responder.resolve(std::move(*opened));
    else
      responder.reject(failure("damaged", "not a text protected with this user's key"));
  }
};

}  // namespace

// The only way out of this file to the plugin; the class itself stays in the anonymous namespace.
std::unique_ptr<Plugin> make_vault_plugin() { return std::make_unique<VaultPlugin>(); }

}  // namespace velmora
