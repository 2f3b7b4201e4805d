// The vault key through QtKeychain against gnome-keyring on a private session
// bus that this process starts (or, built with QUORVEL_NO_KEYRING, a bus with
// no Secret Service at all).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <thread>

#include "platform/keychain/keychain_vault_key_store.h"
#include "session_bus.h"
#include "vault_key/vault_key.h"

namespace quorvel::platform {
namespace {
using testing::SessionBus;

// A fixed 64-hex-character key text used as the stored value.
constexpr const char* kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class KeychainTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite: starts a private session bus, with or without a Secret Service
  // depending on the build flag, and a Qt core application for the keychain calls.
  static void SetUpTestSuite() {
#ifdef QUORVEL_NO_KEYRING
    auto started = SessionBus::start(SessionBus::Keyring::None);
#else
    auto started = SessionBus::start(SessionBus::Keyring::GnomeKeyring);
#endif
    // If the bus fails to start, bus_ stays null and SetUp skips each test instead of running them
    // against the user's own bus.
    ASSERT_TRUE(started.ok()) << started.error();
    // Takes the bus out of its owner into a raw pointer that TearDownTestSuite deletes.
    bus_ = std::move(started).value().release();
    // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "vault_keychain_test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    // The Secret Service client shares GLib's session-bus connection, which
    // ends the process when the bus goes away; this bus goes away on purpose.
    if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(connection, FALSE);
      g_object_unref(connection);
    }
    // The application goes before the bus it talks over.
    delete app_;
    delete bus_;
  }
  void SetUp() override {
    if (!bus_) GTEST_SKIP() << "no private session bus";
  }

  // Each call builds a new store object with its own keyring-state check and a 20-second timeout;
  // entries are kept apart by service name.
  static KeychainVaultKeyStore store(const std::string& service = "com.ostrany.quorvel.test") {
    return KeychainVaultKeyStore(service, make_secret_service_keyring_state(), std::chrono::seconds(20));
  }

  static inline SessionBus* bus_ = nullptr;
  static inline QCoreApplication* app_ = nullptr;
};

#ifndef QUORVEL_NO_KEYRING

TEST_F(KeychainTest, StoresAndLoadsTheVaultKey) {
  auto keys = store();
  // On a fresh service name the load succeeds with no entry rather than failing.
  auto empty = keys.load();
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, std::nullopt) << "an unlocked keyring without the entry";

  ASSERT_TRUE(keys.store(kHex).ok());
  EXPECT_EQ(keys.load().value_or(std::nullopt), kHex);
  // A second store object with the same service name sees the entry the first one wrote.
  EXPECT_EQ(store().load().value_or(std::nullopt), kHex) << "another store object, the same entry";
  std::optional<std::string> from_thread;
  // join() finishes before from_thread is read, so the plain capture by reference is enough here.
  std::thread([&] { from_thread = keys.load().value_or(std::nullopt); }).join();
  EXPECT_EQ(from_thread, kHex) << "a thread without an event loop";
  // value_or("?") would surface a failed load as "?" rather than hide it as nullopt.
  EXPECT_EQ(store("org.example.other").load().value_or("?"), std::nullopt)
      << "service names keep entries apart";

  // Changing the first two hex characters gives a second, different key text for the replace
  // check.
  ASSERT_TRUE(keys.store(std::string(kHex).replace(0, 2, "ff")).ok());
  EXPECT_EQ(keys.load().value_or(std::nullopt), std::string(kHex).replace(0, 2, "ff")) << "a store replaces";
}

// A service name of its own keeps this test's entry away from the other tests' entries.
TEST_F(KeychainTest, GetOrCreateCreatesOnceThenFinds) {
  auto keys = store("com.ostrany.quorvel.create");
  auto made = vault_key::get_or_create_vault_key(keys);
  ASSERT_TRUE(made.ok()) << made.error();
  // created tells a freshly generated key from one found in the keyring; the second call, through
  // a new store object, must find the first key.
  EXPECT_TRUE(made->created);
  auto again_store = store("com.ostrany.quorvel.create");
  auto found = vault_key::get_or_create_vault_key(again_store);
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_FALSE(found->created);
  EXPECT_EQ(found->key, made->key);
}

// A keyring check that answers only when the test lets it.
class HangingKeyring final : public KeyringState {
 public:
  // check_unlocked blocks until the shared future is released, standing in for a keyring that
  // never answers.
  explicit HangingKeyring(std::shared_future<void> release) : release_(std::move(release)) {}
  Status<> check_unlocked() override {
    release_.wait();
    return {};
  }

 private:
  std::shared_future<void> release_;
};

TEST_F(KeychainTest, AStoreThatDoesNotAnswerTimesOut) {
  std::promise<void> release;
  // A 300 ms timeout keeps the test short; both calls below must give up on their own before
  // release happens.
  KeychainVaultKeyStore keys("com.ostrany.quorvel.hanging",
                             std::make_unique<HangingKeyring>(release.get_future().share()),
                             std::chrono::milliseconds(300));
  auto loaded = keys.load();
  vault_key::PreparedVaultKey prepared;
  // prepare_vault_key wraps the store's timeout in its "OS credential store unavailable: " prefix
  // and must leave prepared empty.
  auto marker = vault_key::prepare_vault_key(prepared, keys, std::nullopt, vault_key::system_random());
  release.set_value();  // the checks still waiting end; the store is not needed by them
  ASSERT_FALSE(loaded.ok()) << "answered " << loaded->value_or("none");
  EXPECT_EQ(loaded.error(), "timed out");
  ASSERT_FALSE(marker.ok());
  EXPECT_EQ(marker.error(), "OS credential store unavailable: timed out");
  EXPECT_FALSE(prepared.get().has_value()) << "a later call tries again";
  // A new store with the real keyring check must answer again once the hanging check has been
  // released.
  EXPECT_TRUE(store("com.ostrany.quorvel.hanging").load().ok())
      << "the store answers again once the check does";
}

// Last: it leaves the keyring locked for the rest of this process.
TEST_F(KeychainTest, LockedKeyringIsAnErrorNeverANewKey) {
  // The entry is written while the keyring is still unlocked, so the later failures come from the
  // lock and not from a missing entry.
  auto keys = store("com.ostrany.quorvel.locked");
  ASSERT_TRUE(keys.store(kHex).ok());
  auto locked = bus_->lock_default_keyring();
  ASSERT_TRUE(locked.ok()) << locked.error();

  auto loaded = keys.load();
  ASSERT_FALSE(loaded.ok()) << "a locked keyring answered " << loaded->value_or("none");
  EXPECT_EQ(loaded.error(), "the default keyring is locked");

  // With the keyring locked, get_or_create must report the lock rather than treat the entry as
  // missing and make a new key.
  auto key = vault_key::get_or_create_vault_key(keys);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error(), "the default keyring is locked");
  EXPECT_FALSE(keys.store(kHex).ok()) << "a locked keyring takes no new entry";
}

#else

// Only that each operation fails is checked, plus a non-empty load error, not its exact text.
TEST_F(KeychainTest, NoSecretServiceIsAnError) {
  auto keys = store();
  auto loaded = keys.load();
  ASSERT_FALSE(loaded.ok()) << "answered " << loaded->value_or("none");
  EXPECT_FALSE(loaded.error().empty());
  EXPECT_FALSE(keys.store(kHex).ok());
  auto key = vault_key::get_or_create_vault_key(keys);
  EXPECT_FALSE(key.ok());
}

#endif

}  // namespace
}  // namespace quorvel::platform
