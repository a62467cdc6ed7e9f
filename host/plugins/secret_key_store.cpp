/*
 * Loads the key through libsecret as a chain of asynchronous steps: start gets the service,
 * got_service the default collection, got_collection unlocks it, unlocked looks the item up, and
 * looked_up either reads it or makes a new key that stored keeps. Each callback carries a Ticket
 * holding a weak pointer and the attempt number. finish clears loading_ and bumps attempt_, so
 * answers of an ended load, or of a destroyed store, are dropped. A watchdog timer, given the
 * longer limit during unlock, cancels and fails a stalled load. Waiters queue while loading and
 * finish calls each of them once.
 */
#include "host/plugins/secret_key_store.hpp"

#include <utility>

namespace velmora {
namespace {

constexpr const char* kItemLabel = "Velmora Player account key";

std::string message_of(GError* error, std::string_view otherwise) {
  return error ? std::string(error->message) : std::string(otherwise);
}

}  // namespace

// Carried by every asynchronous call of a load; a call whose load has ended finds it stale.
struct SecretKeyStore::Ticket {
  std::weak_ptr<SecretKeyStore> store;
  unsigned attempt = 0;

  std::shared_ptr<SecretKeyStore> live() const {
    auto found = store.lock();
    // Example: a load with attempt 3 times out, finish makes attempt_ 4, and the late look-up
    // answer carrying 3 gets null.
    return found && found->loading_ && found->attempt_ == attempt ? found : nullptr;
  }
};

const SecretSchema& SecretKeyStore::schema() {
  static const SecretSchema kSchema = {
      "com.kestrune.player.AccountKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return kSchema;
}

std::shared_ptr<SecretKeyStore> SecretKeyStore::create(Limits limits, Warn warn) {
  // Built through create so weak_from_this works for the tickets; the constructor is private, so
  // make_shared cannot reach it.
  return std::shared_ptr<SecretKeyStore>(new SecretKeyStore(limits, std::move(warn)));
}

SecretKeyStore::~SecretKeyStore() {
  // Pending callbacks still run after cancelling, but their tickets then find the weak pointer
  // expired.
  if (watchdog_) g_source_remove(watchdog_);
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
}

// The callbacks below take the Ticket back with take_from_glib; the timer's one is released
// through free_from_glib.
gpointer SecretKeyStore::ticket() { return give_to_glib(std::make_unique<Ticket>(Ticket{weak_from_this(), attempt_})); }

void SecretKeyStore::with_key(Waiter waiter) {
  if (key_) {
    waiter(&*key_, {});
    return;
  }
  waiters_.push_back(std::move(waiter));
  // Only one load runs at a time; later callers just join the queue.
  if (!loading_) start();
}

void SecretKeyStore::start() {
  loading_ = true;
  ++attempt_;
  // A fresh cancellable per load, since finish drops the previous one.
  cancellable_ = GRef<GCancellable>::adopt(g_cancellable_new());
  arm(limits_.call);
  secret_service_get(
      SECRET_SERVICE_NONE, cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto ticket = take_from_glib<Ticket>(data);
        GErrorPtr error;
        auto service = GRef<SecretService>::adopt(secret_service_get_finish(result, error.out()));
        // The service reference is taken over even for a stale ticket, so it is released either
        // way.
        if (auto store = ticket->live()) store->got_service(std::move(service), error.get());
      },
      ticket());
}

// (Re)starts the time limit of the running load.
void SecretKeyStore::arm(std::chrono::milliseconds limit) {
  // Removing the old source first keeps one watchdog per load.
  if (watchdog_) g_source_remove(watchdog_);
  watchdog_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
      [](gpointer data) -> gboolean {
        if (auto store = static_cast<Ticket*>(data)->live()) {
          // The source removes itself by returning G_SOURCE_REMOVE, so it is zeroed before finish
          // tries to remove it again.
          store->watchdog_ = 0;
          g_cancellable_cancel(store->cancellable_.get());
          store->finish(nullptr, "the secret store did not answer in time");
        }
        return G_SOURCE_REMOVE;
      },
      ticket(), free_from_glib<Ticket>);
}

void SecretKeyStore::finish(const SecretKey* key, std::string_view failure) {
  loading_ = false;
  ++attempt_;
  if (watchdog_) g_source_remove(std::exchange(watchdog_, 0));
  cancellable_ = {};
  collection_ = {};
  made_.reset();
  const std::string reason(failure);
  // The queue is swapped out before the calls, so a waiter that calls with_key again queues on a
  // fresh list and, with loading_ already false, starts a new load.
  for (const Waiter& waiter : std::exchange(waiters_, {})) waiter(key, reason);
}

void SecretKeyStore::got_service(GRef<SecretService> service, GError* error) {
  if (!service) {
    finish(nullptr, message_of(error, "no secret store"));
    return;
  }
  service_ = std::move(service);
  secret_collection_for_alias(
      service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto ticket = take_from_glib<Ticket>(data);
        GErrorPtr error;
        auto collection = GRef<SecretCollection>::adopt(secret_collection_for_alias_finish(result, error.out()));
        if (auto store = ticket->live()) store->got_collection(std::move(collection), error.get());
      },
      ticket());
}

void SecretKeyStore::got_collection(GRef<SecretCollection> collection, GError* error) {
  if (!collection) {
    finish(nullptr, message_of(error, "the secret store has no default collection"));
    return;
  }
  collection_ = std::move(collection);
  // Always asked, never judged from the cached "locked" flag, which may lag behind the store:
  // an unlocked collection answers at once, a locked one shows the store's password prompt.
  arm(limits_.unlock);
  // A one-element list on the stack that names only the default collection.
  GList only{collection_.get(), nullptr, nullptr};
  secret_service_unlock(
      service_.get(), &only, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const auto ticket = take_from_glib<Ticket>(data);
        GList* unlocked = nullptr;
        // Both zero and a failure count as not unlocked.
        const int count = secret_service_unlock_finish(SECRET_SERVICE(source), result, &unlocked, nullptr);
        g_list_free_full(unlocked, g_object_unref);
        if (auto store = ticket->live()) store->unlocked(count > 0);
      },
      ticket());
}

void SecretKeyStore::unlocked(bool done) {
  if (!done) {
    // Never look up (or make) a key behind a locked collection: it would hide the user's own.
    finish(nullptr, "the secret store stays locked");
    return;
  }
  // Back to the short limit: a look-up needs no prompt.
  arm(limits_.call);
  look_up();
}

void SecretKeyStore::look_up() {
  secret_password_lookup(
      &schema(), cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto ticket = take_from_glib<Ticket>(data);
        GErrorPtr error;
        gchar* found = secret_password_lookup_finish(result, error.out());
        if (auto store = ticket->live()) store->looked_up(found, error.get());
        // Freed whether or not the load is live; from_text copies what it keeps.
        secret_password_free(found);
      },
      ticket(), "purpose", kPurpose.data(), nullptr);
}

void SecretKeyStore::looked_up(const gchar* found, GError* error) {
  if (error) {
    finish(nullptr, error->message);
    return;
  }
  if (found) {
    // On failure key_ stays empty, so the next with_key tries again.
    key_ = SecretKey::from_text(found);
    if (key_) {
      finish(&*key_, {});
      return;
    }
    constexpr std::string_view kDamaged = "the key in the secret store is damaged";
    if (const Warn warn = std::exchange(warn_, {}))
      warn("the key in the secret store is damaged: sign-ins last only until the program ends");
    // No new key is made here, since it would stand beside the unreadable one.
    finish(nullptr, kDamaged);
    return;
  }
  // The unlocked store holds no key: this is the first use.
  made_.emplace(SecretKey::random());
  std::string text = made_->to_text();
  // The new key stays in made_ until the store confirms, so a key that failed to be stored is
  // never handed out.
  secret_password_store(
      &schema(), SECRET_COLLECTION_DEFAULT, kItemLabel, text.c_str(), cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto ticket = take_from_glib<Ticket>(data);
        GErrorPtr error;
        const bool ok = secret_password_store_finish(result, error.out());
        if (auto store = ticket->live()) store->stored(ok, error.get());
      },
      ticket(), "purpose", kPurpose.data(), nullptr);
  // Wipes the base64 copy of the key held in ordinary memory.
  sodium_memzero(text.data(), text.size());
}

void SecretKeyStore::stored(bool ok, GError* error) {
  if (!ok) {
    finish(nullptr, message_of(error, "the key could not be stored"));
    return;
  }
  key_ = std::move(made_);
  finish(&*key_, {});
}

}  // namespace velmora
