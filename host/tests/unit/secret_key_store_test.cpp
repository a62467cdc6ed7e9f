// The key store against a real secret store. Run through in_test_session.sh, which gives each
// suite the session it needs: WithKeyring a bus with an unlocked keyring, WithoutKeyring a bare
// bus, WithoutBus none.
#include "host/plugins/secret_key_store.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace velmora {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What load saw: the key when one came, the failure text passed with the answer, and the time from
// asking to answering.
struct Answer {
  std::optional<std::string> key;  // the key's text form, to compare keys across runs
  std::string failure;
  milliseconds took{};
};

// Asks the store and runs the main loop until it answers.
Answer load(SecretKeyStore& store) {
  Answer answer;
  bool done = false;
  const auto start = Clock::now();
  store.with_key([&](const SecretKey* key, std::string_view failure) {
    if (key) answer.key = key->to_text();
    answer.failure = failure;
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  answer.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  return answer;
}

GRef<SecretService> service() {
  auto found = GRef<SecretService>::adopt(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
  // A missing service fails the current test without stopping it, and the null reference is still
  // returned.
  EXPECT_TRUE(found);
  return found;
}

GRef<SecretCollection> default_collection() {
  return GRef<SecretCollection>::adopt(
      secret_collection_for_alias_sync(service().get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr));
}

int stored_keys() {
  // SECRET_SEARCH_ALL returns every match, not only the first, so a second stored key would show
  // as a count of two.
  GList* items = secret_password_search_sync(&SecretKeyStore::schema(), SECRET_SEARCH_ALL, nullptr, nullptr, "purpose",
                                             SecretKeyStore::kPurpose.data(), nullptr);
  const int count = static_cast<int>(g_list_length(items));
  g_list_free_full(items, g_object_unref);
  return count;
}

void lock_default() {
  auto collection = default_collection();
  ASSERT_TRUE(collection);
  // A one-element GList on the stack, holding the default collection, serves as the list of
  // objects to lock. The call must report exactly one object locked.
  GList only{collection.get(), nullptr, nullptr};
  ASSERT_EQ(secret_service_lock_sync(service().get(), &only, nullptr, nullptr, nullptr), 1);
}

// As the user typing the login password at the prompt would (the test keyring's password is
// the newline that in_test_session.sh gave the daemon), through the keyring daemon's own call for it: the session must be this connection's.
void unlock_default_as_the_user() {
  GError* error = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  ASSERT_TRUE(bus) << error->message;
  // Each call goes to the secret service's path with a five-second timeout. A failed call is
  // recorded as a test failure and returns null.
  const auto call = [&](const char* interface, const char* method, GVariant* args) {
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets", interface,
                                                  method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
    return reply;
  };
  // Opens a plain session on this same connection. Its object path is read out of the reply below.
  GVariant* opened = call("org.freedesktop.Secret.Service", "OpenSession",
                          g_variant_new("(sv)", "plain", g_variant_new_string("")));
  ASSERT_TRUE(opened);
  const gchar* session = nullptr;
  // With &o, session points into opened. opened is therefore released only after the unlock
  // arguments that copy it have been built.
  g_variant_get(opened, "(v&o)", nullptr, &session);
  // The master password travels as a secret struct of session, parameters, value and content type:
  // empty parameters, with the newline as the value.
  GVariant* reply = call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                         g_variant_new("(o(o@ay@ays))", "/org/freedesktop/secrets/collection/login", session,
                                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "\n", 1, 1), "text/plain"));
  g_variant_unref(opened);
  ASSERT_TRUE(reply);
  g_variant_unref(reply);
}

// Every case starts from a keyring without our key.
class WithKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clear uses the same purpose attribute that stored_keys searches for, and the assert
    // confirms that no such item is left.
    secret_password_clear_sync(&SecretKeyStore::schema(), nullptr, nullptr, "purpose", SecretKeyStore::kPurpose.data(),
                               nullptr);
    ASSERT_EQ(stored_keys(), 0);
  }
};

// A second load on the same store must give the made key again. A fresh store must find that key
// rather than make another one, so the count stays at one.
TEST_F(WithKeyring, MakesTheKeyOnFirstUseAndFindsTheSameOneNextRun) {
  auto first_run = SecretKeyStore::create();
  const Answer made = load(*first_run);
  ASSERT_TRUE(made.key) << made.failure;
  EXPECT_EQ(stored_keys(), 1);
  EXPECT_EQ(load(*first_run).key, made.key) << "kept for the rest of the run";

  auto next_run = SecretKeyStore::create();
  EXPECT_EQ(load(*next_run).key, made.key);
  EXPECT_EQ(stored_keys(), 1);
}

// After locking, a new store must fail with the locked message. Once the keyring is unlocked, that
// same store loads again and gets the first key, and the count shows that nothing new was stored.
TEST_F(WithKeyring, ALockedStoreGetsNoNewKeyAndKeepsTheUsersOne) {
  auto first_run = SecretKeyStore::create();
  const Answer made = load(*first_run);
  ASSERT_TRUE(made.key) << made.failure;

  lock_default();
  // The prompt cannot open (no display), as when the user dismisses it.
  auto locked_run = SecretKeyStore::create();
  const Answer refused = load(*locked_run);
  EXPECT_FALSE(refused.key);
  EXPECT_EQ(refused.failure, "the secret store stays locked");

  unlock_default_as_the_user();
  EXPECT_EQ(stored_keys(), 1);
  EXPECT_EQ(load(*locked_run).key, made.key) << "a failed load is tried afresh";
}

// A stored value that is not a key makes load fail with the damaged message, and the stored value
// is left exactly as it was.
TEST_F(WithKeyring, ADamagedStoredKeyIsNeverReplaced) {
  ASSERT_TRUE(secret_password_store_sync(&SecretKeyStore::schema(), SECRET_COLLECTION_DEFAULT, "damaged", "not a key",
                                         nullptr, nullptr, "purpose", SecretKeyStore::kPurpose.data(), nullptr));
  auto store = SecretKeyStore::create();
  const Answer answer = load(*store);
  EXPECT_FALSE(answer.key);
  EXPECT_EQ(answer.failure, "the key in the secret store is damaged");
  const auto kept = GCharPtr::adopt(secret_password_lookup_sync(&SecretKeyStore::schema(), nullptr, nullptr, "purpose",
                                                                SecretKeyStore::kPurpose.data(), nullptr));
  EXPECT_STREQ(kept.get(), "not a key");
}

// A process that owns the store's name on the bus and then never answers (it stops itself).
class SilentStore {
 public:
  // The child takes the secret service's bus name, reports over the pipe whether it got it, and
  // then stops itself, so calls to that name are never answered.
  SilentStore() {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      GVariant* owned = bus ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "RequestName",
                                                          g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr,
                                                          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr)
                            : nullptr;
      const char answer = owned ? '1' : '0';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      raise(SIGSTOP);
      _exit(0);
    }
    close(ready[1]);
    char answer = '0';
    // The parent blocks on the pipe until the child has reported, so the store under test is
    // created only once the name is held.
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, '1');
  }
  ~SilentStore() {
    // SIGKILL ends even a stopped child, and waitpid reaps it.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// With both limits at 300 ms, each attempt must fail with the time-limit message, no sooner than
// 290 ms and well under three seconds.
TEST(WithoutKeyring, AStoreThatNeverAnswersFailsAtTheTimeLimit) {
  SilentStore silent;
  auto store = SecretKeyStore::create({.call = milliseconds(300), .unlock = milliseconds(300)});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Answer answer = load(*store);
    EXPECT_FALSE(answer.key);
    EXPECT_EQ(answer.failure, "the secret store did not answer in time");
    EXPECT_GE(answer.took, milliseconds(290));
    EXPECT_LT(answer.took, milliseconds(3000));
  }
  // The main loop stays free while the store is silent: a timer set now fires on time.
  bool fired = false;
  // A request is left pending while the timer is set. The main loop must still fire the 20 ms
  // timer within 200 ms.
  store->with_key([](const SecretKey*, std::string_view) {});
  const auto start = Clock::now();
  g_timeout_add(20, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &fired);
  while (!fired) g_main_context_iteration(nullptr, TRUE);
  EXPECT_LT(Clock::now() - start, milliseconds(200));
}

// With no session bus, each of the two loads must fail with some message in under a second.
TEST(WithoutBus, FailsAtOnceAndTriesAgainNextTime) {
  auto store = SecretKeyStore::create();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Answer answer = load(*store);
    EXPECT_FALSE(answer.key);
    EXPECT_FALSE(answer.failure.empty());
    EXPECT_LT(answer.took, milliseconds(1000));
  }
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // libsodium is started once before any test runs. If it cannot start, the binary exits with 1
  // and runs no tests.
  if (sodium_init() < 0) return 1;
  return RUN_ALL_TESTS();
}
