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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What one load ended with: the key when one came, the failure text the store gave, and the time
// from the request to the callback, which the timing tests compare with their limits.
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
  // The callback may run at once or later from the main loop; `done` covers both, and the captures
  // by reference stay valid because load does not return before it ran.
  store.with_key([&](const SecretKey* key, std::string_view failure) {
    if (key) answer.key = key->to_text();
    answer.failure = failure;
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  // The time includes every loop iteration, so it measures how long the store kept the caller
  // waiting, e.g. at least 1000 ms against the fake store's 1000 ms unlock delay.
  answer.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  return answer;
}

// EXPECT rather than ASSERT because gtest's ASSERT needs a void function; a missing service is
// recorded and an empty reference returned.
GRef<SecretService> service() {
  auto found = GRef<SecretService>::adopt(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
  EXPECT_TRUE(found);
  return found;
}

// Resolves the default alias to its collection; the reference is empty when the lookup fails.
GRef<SecretCollection> default_collection() {
  return GRef<SecretCollection>::adopt(secret_collection_for_alias_sync(service().get(), SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, nullptr));
}

// Counts every keyring item with this store's schema and purpose, so a test can see that no second
// key was added; SECRET_SEARCH_ALL returns all matches rather than the first only.
int stored_keys() {
  GList* items = secret_password_search_sync(&SecretKeyStore::schema(), SECRET_SEARCH_ALL, nullptr, nullptr, "purpose",
                                             SecretKeyStore::kPurpose.data(), nullptr);
  const int count = static_cast<int>(g_list_length(items));
  g_list_free_full(items, g_object_unref);
  return count;
}

// The one-element list lives on the stack because the lock call takes only a list; the call must
// report exactly one object locked.
void lock_default() {
  auto collection = default_collection();
  ASSERT_TRUE(collection);
  GList only{collection.get(), nullptr, nullptr};
  ASSERT_EQ(secret_service_lock_sync(service().get(), &only, nullptr, nullptr, nullptr), 1);
}

// As the user typing the login password at the prompt would (the test keyring's password is
// the newline that in_test_session.sh gave the daemon), through the keyring daemon's own call for it: the session must
// be this connection's.
void unlock_default_as_the_user() {
  GError* error = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  ASSERT_TRUE(bus) << error->message;
  // Calls the secret service synchronously with a 5000 ms limit, records a failure without
  // stopping, and returns null then; `error` is shared by both calls.
  const auto call = [&](const char* interface, const char* method, GVariant* args) {
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method,
                                    args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
    return reply;
  };
  // The session is opened on this same connection with the plain algorithm and empty parameters,
  // so the password below travels as raw bytes.
  GVariant* opened =
      call("org.freedesktop.Secret.Service", "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
  ASSERT_TRUE(opened);
  const gchar* session = nullptr;
  // `&o` borrows the path from `opened`, which is why `opened` is released only after the unlock
  // call that uses it.
  g_variant_get(opened, "(v&o)", nullptr, &session);
  // The login collection, then a secret of session, empty parameters, the password bytes and their
  // content type.
  GVariant* reply = call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                         g_variant_new("(o(o@ay@ays))", "/org/freedesktop/secrets/collection/login", session,
                                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "\n", 1, 1), "text/plain"));
  g_variant_unref(opened);
  // Checked after `opened` was released, so an early return here frees it too.
  ASSERT_TRUE(reply);
  g_variant_unref(reply);
}

// Reads the stored key straight from the keyring, past the store under test, so a test sees what
// was left there; nullopt when nothing matches or the lookup fails.
std::optional<std::string> stored_key() {
  const auto found = GCharPtr::adopt(secret_password_lookup_sync(&SecretKeyStore::schema(), nullptr, nullptr, "purpose",
                                                                 SecretKeyStore::kPurpose.data(), nullptr));
  return found ? std::optional<std::string>(found.get()) : std::nullopt;
}

// While it lives, the bus answers every search of the store with an error, as a failing store
// answers a look-up: through the policy file that in_test_session.sh has the bus read.
class SearchesRefused {
 public:
  // Denies SearchItems calls to the secret service, then has the bus reread its configuration; the
  // direct lookup failing confirms the rule took effect before the test relies on it.
  SearchesRefused() {
    std::ofstream(policy_file()) << R"(<busconfig><policy context="default">
      <deny send_interface="org.freedesktop.Secret.Service" send_member="SearchItems"/>
    </policy></busconfig>)";
    reload_bus_policy();
    EXPECT_FALSE(stored_key()) << "the bus still lets searches through";
  }
  // Removing the rule and reloading lets searches through again, so a test can read the keyring
  // after the scope ends.
  ~SearchesRefused() {
    std::filesystem::remove(policy_file());
    reload_bus_policy();
  }

 private:
  // Built from HOME at each call, so the constructor and destructor name the same file while HOME
  // is unchanged.
  static std::filesystem::path policy_file() { return std::filesystem::path(g_getenv("HOME")) / "bus-policy.conf"; }
  // ReloadConfig makes the bus daemon reread its configuration; a failed ASSERT here leaves only
  // this helper, not the caller's test.
  static void reload_bus_policy() {
    GErrorPtr error;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    ASSERT_TRUE(bus) << error->message;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReloadConfig", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out());
    ASSERT_TRUE(reply) << error->message;
    g_variant_unref(reply);
  }
};

// Every case starts from a keyring without our key.
class WithKeyring : public ::testing::Test {
 protected:
  // Removes any key an earlier case left, since each case counts items against 0 or 1.
  void SetUp() override {
    secret_password_clear_sync(&SecretKeyStore::schema(), nullptr, nullptr, "purpose", SecretKeyStore::kPurpose.data(),
                               nullptr);
    ASSERT_EQ(stored_keys(), 0);
  }
};

// A first load makes and stores one key; the same store asked again and a fresh store both give
// that key back, and the keyring still holds one item.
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

// The fresh store finds the collection locked and its unlock prompt fails, so it must report the
// lock and store nothing; once the user unlocks, the same store, asked again, finds the first key.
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
  // Still one item: the refused load stored no key of its own.
  EXPECT_EQ(stored_keys(), 1);
  EXPECT_EQ(load(*locked_run).key, made.key) << "a failed load is tried afresh";
}

// With searches refused the load fails with the bus's error naming SearchItems instead of making a
// key; afterwards the first key is untouched and the same store finds it.
TEST_F(WithKeyring, ALookUpThatFailsFailsAndLeavesTheUsersKeyAlone) {
  auto first_run = SecretKeyStore::create();
  const Answer made = load(*first_run);
  ASSERT_TRUE(made.key) << made.failure;

  auto next_run = SecretKeyStore::create();
  {
    SearchesRefused refused;
    const Answer failed = load(*next_run);
    EXPECT_FALSE(failed.key) << "a key made in place of the one the store could not find";
    EXPECT_NE(failed.failure.find("SearchItems"), std::string::npos) << failed.failure;
  }
  EXPECT_EQ(stored_key(), made.key);
  EXPECT_EQ(stored_keys(), 1);
  EXPECT_EQ(load(*next_run).key, made.key) << "a failed load is tried afresh";
}

TEST_F(WithKeyring, ADamagedStoredKeyIsNeverReplaced) {
  // Text that is not a key, stored under the store's schema and purpose.
  ASSERT_TRUE(secret_password_store_sync(&SecretKeyStore::schema(), SECRET_COLLECTION_DEFAULT, "damaged", "not a key",
                                         nullptr, nullptr, "purpose", SecretKeyStore::kPurpose.data(), nullptr));
  std::vector<std::string> warnings;
  // Default limits; the second argument collects what the store warns about.
  auto store = SecretKeyStore::create({}, [&](std::string_view message) { warnings.emplace_back(message); });
  const Answer answer = load(*store);
  EXPECT_FALSE(answer.key);
  EXPECT_EQ(answer.failure, "the key in the secret store is damaged");
  // Said once for the run, however often the key is asked for.
  EXPECT_EQ(load(*store).failure, answer.failure);
  // One warning over two loads, and the damaged text is still there.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
  EXPECT_EQ(stored_key(), "not a key");
}

// A process that owns the store's name on the bus and then never answers (it stops itself).
class SilentStore {
 public:
  // The child takes the secret service's name and reports through the pipe before stopping itself,
  // so calls to the name wait unanswered; the parent's read returns only after that report.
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
      // Stopped, the child keeps its connection and so its name; the destructor's SIGKILL ends it
      // even while stopped, and waitpid reaps it.
      raise(SIGSTOP);
      _exit(0);
    }
    // With the parent's write end closed, read gives end of file instead of blocking if the child
    // exits before writing.
    close(ready[1]);
    char answer = '0';
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, '1');
  }
  ~SilentStore() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// A secret store of the test's own on the bus (this binary run with --fake-store): it knows one
// unlocked collection holding one key, and answers every unlock only after `unlock_delay`, as
// the store does while the user types the password at its prompt.
constexpr std::string_view kFakeStoreSwitch = "--fake-store";
// The same collection path the unlock helper above names; the fake knows one item and one session,
// so their paths are fixed.
constexpr const char* kCollectionPath = "/org/freedesktop/secrets/collection/login";
constexpr const char* kItemPath = "/org/freedesktop/secrets/collection/login/1";
constexpr const char* kSessionPath = "/org/freedesktop/secrets/session/1";

// interfaces[0] is the service and interfaces[1] the collection, the order run_fake_store
// registers them in.
constexpr const char* kFakeStoreInterfaces = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
    <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/></method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
</node>)";

// Reached by both handlers through the user-data pointer; it lives on run_fake_store's stack for
// the whole main loop.
struct FakeStoreState {
  std::string key;
  guint unlock_delay_ms = 0;
};

// A floating "ao" value, taken by an @ao slot or returned as a property.
GVariant* object_paths(std::initializer_list<const char*> paths) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
  for (const char* path : paths) g_variant_builder_add(&builder, "o", path);
  return g_variant_builder_end(&builder);
}

void fake_store_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* args,
                     GDBusMethodInvocation* invocation, gpointer data) {
  // One handler serves both registered objects and chooses by method name alone.
  const auto& state = *static_cast<FakeStoreState*>(data);
  const std::string_view name = method;
  if (name == "OpenSession") {
    const gchar* algorithm = nullptr;
    g_variant_get(args, "(&sv)", &algorithm, nullptr);
    // Only plain is accepted, so GetSecrets can hand the key back as raw bytes.
    if (std::string_view(algorithm) != "plain") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported", "plain only");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(vo)", g_variant_new_string(""), kSessionPath));
  } else if (name == "ReadAlias") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kCollectionPath));
  } else if (name == "Unlock") {
    // The extra reference keeps the invocation alive until the timer answers; meanwhile the main
    // loop serves other calls, and the reply lists the collection as unlocked with "/" as the
    // prompt, meaning none is needed.
    g_object_ref(invocation);
    g_timeout_add(
        state.unlock_delay_ms,
        [](gpointer call) {
          auto* invocation = static_cast<GDBusMethodInvocation*>(call);
          g_dbus_method_invocation_return_value(invocation,
                                                g_variant_new("(@aoo)", object_paths({kCollectionPath}), "/"));
          g_object_unref(invocation);
          return G_SOURCE_REMOVE;
        },
        invocation);
  } else if (name == "SearchItems") {
    // Any search finds the one item among the unlocked results and nothing locked, whatever
    // attributes were asked for.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ao@ao)", object_paths({kItemPath}), object_paths({})));
  } else if (name == "GetSecrets") {
    // The one item's secret: session, empty parameters, the key bytes, text/plain.
    GVariantBuilder secrets;
    g_variant_builder_init(&secrets, G_VARIANT_TYPE("a{o(oayays)}"));
    g_variant_builder_add(
        &secrets, "{o(o@ay@ays)}", kItemPath, kSessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, state.key.data(), state.key.size(), 1), "text/plain");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{o(oayays)})", &secrets));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

// Created, Modified and any other name fall to a zero uint64.
GVariant* fake_store_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                              GError**, gpointer) {
  const std::string_view name = property;
  if (name == "Collections") return object_paths({kCollectionPath});
  if (name == "Items") return object_paths({kItemPath});
  if (name == "Label") return g_variant_new_string("Login");
  if (name == "Locked") return g_variant_new_boolean(FALSE);
  return g_variant_new_uint64(0);
}

// Runs in the child: serves the store until killed. Says "1" on stdout once it owns the name.
int run_fake_store(guint unlock_delay_ms, std::string key) {
  FakeStoreState state{std::move(key), unlock_delay_ms};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kFakeStoreInterfaces, nullptr) : nullptr;
  if (!node) return 1;
  static const GDBusInterfaceVTable vtable{fake_store_call, fake_store_property, nullptr, {}};
  // Both objects are registered before the name is requested, so a client that sees the name finds
  // them in place.
  g_dbus_connection_register_object(bus, "/org/freedesktop/secrets", node->interfaces[0], &vtable, &state, nullptr,
                                    nullptr);
  g_dbus_connection_register_object(bus, kCollectionPath, node->interfaces[1], &vtable, &state, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!owned) return 1;
  // Goes to the pipe FakeStore put on stdout; every earlier return writes nothing, so the parent
  // reads end of file and its check fails.
  if (write(STDOUT_FILENO, "1", 1) != 1) return 1;
  // Never returns; the parent's SIGKILL ends the process.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}

class FakeStore {
 public:
  // The child runs this binary afresh with the switch, the delay and the key, so it starts with
  // its own process image and opens its own bus connection instead of carrying the parent's state.
  FakeStore(milliseconds unlock_delay, const std::string& key) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const std::string delay = std::to_string(unlock_delay.count());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(ready[1], STDOUT_FILENO);
      execl("/proc/self/exe", "fake-store", kFakeStoreSwitch.data(), delay.c_str(), key.c_str(), nullptr);
      // Reached only when exec fails; nothing is written, so the parent reads end of file.
      _exit(127);
    }
    close(ready[1]);
    char answer = '0';
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, '1');
  }
  ~FakeStore() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// The fake answers the unlock after 1000 ms: with a 300 ms call limit and a 3000 ms unlock limit
// the load waits for it and gets the fake's key.
TEST(WithASlowStore, AnUnlockSlowerThanTheCallLimitSucceedsWithinTheUnlockLimit) {
  const std::string key = SecretKey::random().to_text();
  FakeStore fake(milliseconds(1000), key);
  auto store = SecretKeyStore::create({.call = milliseconds(300), .unlock = milliseconds(3000)});
  const Answer answer = load(*store);
  EXPECT_EQ(answer.key, key) << answer.failure;
  EXPECT_GE(answer.took, milliseconds(1000)) << "the unlock was waited for";

  // The same store under the call limit alone gives up while the user is still typing.
  auto hasty = SecretKeyStore::create({.call = milliseconds(300), .unlock = milliseconds(300)});
  EXPECT_EQ(load(*hasty).failure, "the secret store did not answer in time");
}

// The text the store gives when one of its own limits runs out.
constexpr std::string_view kTimedOut = "the secret store did not answer in time";

// Each of two loads fails with the store's own time-out after at least 290 ms of the 300 ms limit;
// then, under limits far beyond the test, a 20 ms timer fires while a load still waits.
TEST(WithoutKeyring, AStoreThatNeverAnswersFailsAtTheTimeLimit) {
  SilentStore silent;
  auto store = SecretKeyStore::create({.call = milliseconds(300), .unlock = milliseconds(300)});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Answer answer = load(*store);
    EXPECT_FALSE(answer.key);
    // Our own limit ended it, not the bus's far longer one.
    EXPECT_EQ(answer.failure, kTimedOut);
    EXPECT_GE(answer.took, milliseconds(290));
  }
  // The main loop stays free while the store is silent: under a limit only a hang reaches, a
  // timer set now fires while the load still waits.
  auto patient = SecretKeyStore::create({.call = milliseconds(600'000), .unlock = milliseconds(600'000)});
  bool answered = false;
  patient->with_key([&](const SecretKey*, std::string_view) { answered = true; });
  bool fired = false;
  g_timeout_add(
      20,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &fired);
  while (!fired) g_main_context_iteration(nullptr, TRUE);
  // The load has not answered, so the timer fired while it was pending.
  EXPECT_FALSE(answered);
}

// Each of two loads fails with a non-empty message that is not the time-out.
TEST(WithoutBus, FailsAtOnceAndTriesAgainNextTime) {
  // Limits only a hang reaches: the failure comes from the missing bus, not from a limit.
  auto store = SecretKeyStore::create({.call = milliseconds(600'000), .unlock = milliseconds(600'000)});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Answer answer = load(*store);
    EXPECT_FALSE(answer.key);
    EXPECT_FALSE(answer.failure.empty());
    EXPECT_NE(answer.failure, kTimedOut);
  }
}

}  // namespace
}  // namespace velmora

// Started by FakeStore, the binary serves the fake store instead of running tests; otherwise
// sodium_init must succeed first, as the tests draw random keys.
int main(int argc, char** argv) {
  // Program name, switch, delay and key, as FakeStore passes them.
  if (argc == 4 && velmora::kFakeStoreSwitch == argv[1])
    return velmora::run_fake_store(static_cast<guint>(std::stoul(argv[2])), argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  if (sodium_init() < 0) return 1;
  return RUN_ALL_TESTS();
}
