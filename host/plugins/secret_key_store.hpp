#pragma once

#include "host/framework/gobject_ref.hpp"
#include "host/plugins/secret_key.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Fetches the per-user key from the desktop's secret store, making it on first use, and keeps
// it for the rest of the run. Main thread only: every call to the store is asynchronous, so a
// store that does not answer never freezes the window, and each load runs under a time limit
// of its own, because libsecret's own limit is 50 s and an unlock prompt may never call back.
//
// A locked collection hides its items, so "absent" from a look-up means nothing until the
// default collection is unlocked: the store unlocks it first and makes a key only when the
// unlocked store holds none. A stored key it cannot read is never replaced.
struct SecretStoreLimits {
  std::chrono::milliseconds call{5'000};      // for the calls that need no prompt
  std::chrono::milliseconds unlock{120'000};  // while the user may be typing a password
};

class SecretKeyStore : public std::enable_shared_from_this<SecretKeyStore> {
 public:
  using Limits = SecretStoreLimits;
  // The key, or none with the reason the store could not give it.
  using Waiter = std::function<void(const SecretKey* key, std::string_view failure)>;

  // Told once per run when the stored key is damaged: every sign-in then lasts only the run,
  // and only the user can mend the store.
  using Warn = std::function<void(std::string_view message)>;

  static std::shared_ptr<SecretKeyStore> create(Limits limits = {}, Warn warn = {});
  ~SecretKeyStore();

  // Calls `waiter` with the key: at once when it is loaded, else when the load ends. A failed
  // load is tried afresh by the next call.
  void with_key(Waiter waiter);

  // The item's attribute; tests look the key up by it.
  static const SecretSchema& schema();
  static constexpr std::string_view kPurpose = "account-tokens";

 private:
  SecretKeyStore(Limits limits, Warn warn) : limits_(limits), warn_(std::move(warn)) {}

  struct Ticket;  // one asynchronous call's way back to its load
  gpointer ticket();

  void start();
  void arm(std::chrono::milliseconds limit);
  void finish(const SecretKey* key, std::string_view failure);

  // The steps of a load, in order; each runs when the previous call has answered.
  void got_service(GRef<SecretService> service, GError* error);
  void got_collection(GRef<SecretCollection> collection, GError* error);
  void unlocked(bool done);
  void look_up();
  void looked_up(const gchar* found, GError* error);
  void stored(bool ok, GError* error);

  Limits limits_;
  Warn warn_;  // emptied once it has warned
  std::optional<SecretKey> key_;
  std::optional<SecretKey> made_;  // a new key while it is being stored
  std::vector<Waiter> waiters_;
  bool loading_ = false;
  unsigned attempt_ = 0;  // calls of an abandoned load see another number and are ignored
  GRef<GCancellable> cancellable_;
  guint watchdog_ = 0;
  GRef<SecretService> service_;
  GRef<SecretCollection> collection_;
};

}  // namespace velmora
