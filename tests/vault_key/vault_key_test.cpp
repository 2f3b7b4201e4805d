/*
 * Tests the vault key code against its documented behaviour: password hashing checked against
 * b3sum vectors, the marker password's key derived with and without a prepared key, loading or
 * creating the key through a fake credential store, preparing the key and removing a snapshot
 * sealed by an earlier key, the legacy snapshot helpers, and finally the process-wide prepared
 * key. Small helpers build byte views, patterned keys, a random source that always fails, and
 * files on disk. Most cases are tables run under SCOPED_TRACE, so a failure names its case.
 */
#include "vault_key/vault_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>

#include "fake_vault_key_store.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace quorvel::vault_key {
namespace {
namespace fs = std::filesystem;
using testing::FakeVaultKeyStore;
using testing::LogCapture;
using testing::TempDir;

// Views the string's bytes without copying, so the view is valid only while s's storage lives.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Byte i is first + step * i truncated to 8 bits. For example, key_from(0, 1) is 00, 01, …, 1f
// (the bytes kHexKey spells), and key_from(0xff, 0) is all 0xff.
Key key_from(std::uint8_t first, std::uint8_t step) {
  Key k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(first + step * i);
  return k;
}

// A random source whose fill always fails. The tests expect get_or_create_vault_key to report the
// message with a "no OS randomness: " prefix.
class FailingRandom final : public RandomSource {
 public:
  Status<> fill(std::span<std::uint8_t>) override {
    return Err(std::string("Function not implemented (os error 38)"));
  }
};

// Creates or truncates p and writes text unchanged in binary mode.
void write_file(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

// ---- Password hash: vectors from Debian's b3sum ----------------------------

TEST(VaultPasswordHash, MatchesB3sumVectors) {
  // 2049 bytes of the pattern 0, 1, …, 250, 0, …; with BLAKE3's 1024-byte chunks this spans three
  // chunks.
  std::string long_input(2049, '\0');
  for (std::size_t i = 0; i < long_input.size(); ++i) long_input[i] = static_cast<char>(i % 251);
  struct Case {
    const char* name;
    std::string password;
    const char* b3sum;
  } cases[] = {
      {"empty password", "", "af10e2d0e6170b45850bc551fa6a7eb939484a5e3c29a86f4fecf515d9e992f5"},
      {"abc", "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
      {"34 bytes differing from the marker in the last byte", "quorvel:vault-key-marker:keychain2",
       "300be71a37b58e6de3c77066a9d86364cc0a5915dae6b7f526398a244b89c7ee"},
      {"more than two chunks", long_input,
       "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A prepared key changes nothing for passwords other than the marker.
    EXPECT_EQ(to_hex(hash_vault_password(bytes_of(c.password), std::nullopt)), c.b3sum);
    // The second expectation shows that a prepared key leaves every non-marker password at its
    // plain b3sum value.
    EXPECT_EQ(to_hex(hash_vault_password(bytes_of(c.password), key_from(0, 1))), c.b3sum);
  }
}

TEST(VaultPasswordHash, MarkerWithPreparedKeyIsB3sumDeriveKey) {
  // printf <32 key bytes> | b3sum --derive-key "<kDeriveContext>"
  struct Case {
    const char* name;
    Key key;
    const char* b3sum;
  } cases[] = {
      {"bytes 0..31", key_from(0, 1), "5ceb775143fc73a2e26de7821930eeb5f7711bacb4e2c63a6fa10cf04093c98a"},
      {"all 0xff", key_from(0xff, 0), "abf37f372a435b9df1ffe8800789dad2de5bdc94647a42a2efe853944ea8d2c2"},
  };
  // Pins the constants' lengths, so a changed marker or context fails here rather than as an
  // unexplained hash mismatch.
  ASSERT_EQ(kMarkerPassword.size(), 34u);
  ASSERT_EQ(kDeriveContext.size(), 59u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto derived = derive_password_key(bytes_of(kMarkerPassword), c.key);
    EXPECT_FALSE(derived.throwaway);
    EXPECT_EQ(to_hex(derived.key), c.b3sum);
  }
}

// With no prepared key, each call gives a throwaway key. The two keys differ, and each call logs
// the error once, hence the count of 2.
TEST(VaultPasswordHash, MarkerBeforePrepareGivesFreshThrowawayKeysAndLogs) {
  LogCapture log("quorvel_lib::vault_key");
  auto first = derive_password_key(bytes_of(kMarkerPassword), std::nullopt);
  auto second = derive_password_key(bytes_of(kMarkerPassword), std::nullopt);
  EXPECT_TRUE(first.throwaway);
  EXPECT_TRUE(second.throwaway);
  EXPECT_NE(first.key, second.key);
  EXPECT_EQ(log.count("error [Vault] keychain vault opened before prepare_vault_key; using a throwaway key"),
            2);
}

// ---- get_or_create_vault_key ------------------------------------------------

constexpr const char* kHexKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Hex digits of either case are accepted, and blanks or line breaks around them are trimmed. A
// found entry is loaded once and nothing is written back.
TEST(GetOrCreateVaultKey, FoundEntries) {
  struct Case {
    const char* name;
    std::string entry;
  } cases[] = {
      {"lowercase", kHexKey},
      {"capitals", "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"},
      {"line break at the end", std::string(kHexKey) + "\n"},
      {"surrounding blanks", std::string("  \t") + kHexKey + " \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVaultKeyStore store;
    store.entry = c.entry;
    auto got = get_or_create_vault_key(store);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->key, key_from(0, 1));
    EXPECT_FALSE(got->created);
    EXPECT_EQ(store.loads, 1);
    EXPECT_TRUE(store.stored.empty());
  }
}

// Each entry must be rejected without being rewritten. The "inner blank" case keeps 64 characters
// (32 + 1 + 31) but puts a space where digit 33 was, so it fails on content, not length.
TEST(GetOrCreateVaultKey, MalformedEntryFailsAndIsLeftAlone) {
  struct Case {
    const char* name;
    std::string entry;
  } cases[] = {
      {"62 hex digits", std::string(kHexKey).substr(0, 62)},
      {"66 hex digits", std::string(kHexKey) + "20"},
      {"odd number of digits", std::string(kHexKey).substr(0, 63)},
      {"non-hex character", "g" + std::string(kHexKey).substr(1)},
      {"blank", "  \n"},
      {"inner blank", std::string(kHexKey).substr(0, 32) + " " + std::string(kHexKey).substr(33)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVaultKeyStore store;
    store.entry = c.entry;
    auto got = get_or_create_vault_key(store);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "stored vault key is malformed");
    EXPECT_TRUE(store.stored.empty());
    EXPECT_EQ(store.entry, c.entry);
  }
}

// With no entry, a key is generated and stored as 64 lowercase hex digits. It is then loaded a
// second time to confirm it persisted, hence two loads.
TEST(GetOrCreateVaultKey, NoEntryCreatesStoresAndReadsBack) {
  FakeVaultKeyStore store;
  auto got = get_or_create_vault_key(store);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(got->created);
  ASSERT_EQ(store.stored.size(), 1u);
  const std::string& hex = store.stored[0];
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hex, to_hex(got->key));
  EXPECT_EQ(store.loads, 2);

  // Two fresh stores get two different keys.
  FakeVaultKeyStore other;
  EXPECT_NE(get_or_create_vault_key(other)->key, got->key);
}

// Every failure must come back as an error, never as a freshly generated key. The last field is
// the exact error text expected.
TEST(GetOrCreateVaultKey, FailuresAreErrorsNeverANewKey) {
  struct Case {
    const char* name;
    std::function<void(FakeVaultKeyStore&)> script;
    bool use_failing_random;
    const char* error;
  } cases[] = {
      {"load fails", [](auto& s) { s.scripted_loads.push_back(Err(std::string("keyring is locked"))); },
       false, "keyring is locked"},
      {"store fails", [](auto& s) { s.store_error = "access denied"; }, false, "access denied"},
      {"not persisted", [](auto& s) { s.persist = false; }, false,
       "credential store did not persist the vault key"},
      {"another text read back",
       [](auto& s) {
         // The first load finds nothing, and the read-back then returns kHexKey, a different text
         // from the key just generated.
         s.persist = false;
         s.scripted_loads.push_back(std::optional<std::string>());
         s.scripted_loads.push_back(std::optional<std::string>(kHexKey));
       },
       false, "credential store did not persist the vault key"},
      {"read-back fails",
       [](auto& s) {
         s.scripted_loads.push_back(std::optional<std::string>());
         s.scripted_loads.push_back(Err(std::string("bus closed")));
       },
       false, "bus closed"},
      {"no randomness", [](auto&) {}, true, "no OS randomness: Function not implemented (os error 38)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVaultKeyStore store;
    c.script(store);
    // Built on every pass but passed in only for the "no randomness" case.
    FailingRandom failing;
    auto got =
        c.use_failing_random ? get_or_create_vault_key(store, failing) : get_or_create_vault_key(store);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), c.error);
  }
}

// ---- prepare_vault_key ------------------------------------------------------

class PrepareVaultKey : public ::testing::Test {
 protected:
  fs::path snapshot() const { return dir_ / std::string(kSnapshotFileName); }

  TempDir dir_;
  PreparedVaultKey prepared_;
  FakeVaultKeyStore store_;
};

// With no stored entry, a new key is created, and the snapshot sealed by the previous key is
// removed with a single warning. The prepared key must equal the stored hex.
TEST_F(PrepareVaultKey, FirstRunStoresANewKeyAndRemovesTheOldSnapshot) {
  write_file(snapshot(), "sealed under a key that is gone");
  LogCapture log("quorvel_lib::vault_key");

  auto marker = prepare_vault_key(prepared_, store_, dir_.path());
  ASSERT_TRUE(marker.ok()) << marker.error();
  EXPECT_EQ(*marker, kMarkerPassword);
  EXPECT_FALSE(fs::exists(snapshot()));
  EXPECT_EQ(log.count("warning [Vault] new vault key: removed the vault keyed by the previous one"), 1);
  ASSERT_TRUE(store_.entry.has_value());
  ASSERT_TRUE(prepared_.get().has_value());
  EXPECT_EQ(to_hex(*prepared_.get()), *store_.entry);
}

// A stored key means nothing is created, so the snapshot stays. The derived key matches the "bytes
// 0..31" vector of MarkerWithPreparedKeyIsB3sumDeriveKey.
TEST_F(PrepareVaultKey, SecondRunLoadsTheSameKeyAndTouchesNoFile) {
  store_.entry = kHexKey;
  write_file(snapshot(), "current snapshot");
  auto marker = prepare_vault_key(prepared_, store_, dir_.path());
  ASSERT_TRUE(marker.ok()) << marker.error();
  EXPECT_TRUE(fs::exists(snapshot()));
  EXPECT_EQ(prepared_.get(), key_from(0, 1));
  // The snapshot key is the derived one from now on.
  EXPECT_EQ(to_hex(derive_password_key(bytes_of(kMarkerPassword), prepared_.get()).key),
            "5ceb775143fc73a2e26de7821930eeb5f7711bacb4e2c63a6fa10cf04093c98a");
}

// Once a key is prepared, a second call returns the marker without touching the store: the
// scripted failure is never consumed and loads stays at 1.
TEST_F(PrepareVaultKey, SecondCallReturnsTheMarkerWithoutTheStore) {
  store_.entry = kHexKey;
  ASSERT_TRUE(prepare_vault_key(prepared_, store_, dir_.path()).ok());
  store_.scripted_loads.push_back(Err(std::string("would fail now")));
  auto again = prepare_vault_key(prepared_, store_, dir_.path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, kMarkerPassword);
  EXPECT_EQ(store_.loads, 1);
}

// A malformed entry gives a prefixed error and one warning, leaves the key unset and keeps the
// snapshot. After the entry is repaired, a retry succeeds. The snapshot still stays because the
// key was found, not created.
TEST_F(PrepareVaultKey, FailureLeavesTheKeyUnsetAndALaterCallRetries) {
  store_.entry = "abc";
  write_file(snapshot(), "current snapshot");
  LogCapture log("quorvel_lib::vault_key");
  auto failed = prepare_vault_key(prepared_, store_, dir_.path());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "OS credential store unavailable: stored vault key is malformed");
  EXPECT_EQ(log.count("warning [Vault] OS credential store unavailable: stored vault key is malformed"), 1);
  EXPECT_FALSE(prepared_.get().has_value());
  EXPECT_TRUE(fs::exists(snapshot()));

  store_.entry = kHexKey;  // repaired
  ASSERT_TRUE(prepare_vault_key(prepared_, store_, dir_.path()).ok());
  EXPECT_EQ(prepared_.get(), key_from(0, 1));
  EXPECT_TRUE(fs::exists(snapshot()));
}

// A folder at the snapshot path makes removal fail. That is only logged as an error, and preparing
// still succeeds.
TEST_F(PrepareVaultKey, SnapshotThatCannotBeRemovedOnlyLogs) {
  fs::create_directory(snapshot());  // a folder in its place: unlink refuses
  LogCapture log("quorvel_lib::vault_key");
  auto marker = prepare_vault_key(prepared_, store_, dir_.path());
  ASSERT_TRUE(marker.ok()) << marker.error();
  EXPECT_TRUE(prepared_.get().has_value());
  EXPECT_EQ(
      log.count(
          "error [Vault] could not remove the vault keyed by the previous key: Is a directory (os error 21)"),
      1);
}

// Without a data folder there is nothing to remove, but the key is still prepared.
TEST_F(PrepareVaultKey, UnknownDataFolderSkipsTheRemoval) {
  auto marker = prepare_vault_key(prepared_, store_, std::nullopt);
  ASSERT_TRUE(marker.ok()) << marker.error();
  EXPECT_TRUE(prepared_.get().has_value());
}

// Only the first set succeeds and returns true. Later sets return false and leave the first key in
// place.
TEST(PreparedVaultKeyState, SetOnceKeepsTheFirstKey) {
  PreparedVaultKey prepared;
  EXPECT_FALSE(prepared.get().has_value());
  EXPECT_TRUE(prepared.set(key_from(1, 0)));
  EXPECT_FALSE(prepared.set(key_from(2, 0)));
  EXPECT_EQ(prepared.get(), key_from(1, 0));
}

// Blanks and line breaks around the name are trimmed, and an all-blank name falls back to the
// default service name.
TEST(VaultKeyServiceName, TrimsAndFallsBack) {
  EXPECT_EQ(vault_key_service_name(" com.ostrany.quorvel\n"), "com.ostrany.quorvel");
  EXPECT_EQ(vault_key_service_name("org.example.other"), "org.example.other");
  EXPECT_EQ(vault_key_service_name(" \t"), "com.ostrany.quorvel");
}

// ---- Legacy snapshot --------------------------------------------------------

TEST(LegacyVault, ExistsOnlyForAFile) {
  // Only a regular file, or a link that resolves to one, counts as existing. A folder or a
  // dangling link counts as absent.
  struct Case {
    const char* name;
    std::function<void(const fs::path& legacy, const fs::path& dir)> make;
    bool exists;
  } cases[] = {
      {"missing", [](auto&, auto&) {}, false},
      {"a file", [](auto& p, auto&) { write_file(p, "x"); }, true},
      {"a folder", [](auto& p, auto&) { fs::create_directory(p); }, false},
      {"a link to a file",
       [](auto& p, auto& d) {
         write_file(d / "target", "x");
         fs::create_symlink(d / "target", p);
       },
       true},
      {"a dangling link", [](auto& p, auto& d) { fs::create_symlink(d / "nowhere", p); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir / std::string(kLegacySnapshotFileName), dir.path());
    auto exists = legacy_vault_exists(dir.path());
    ASSERT_TRUE(exists.ok());
    EXPECT_EQ(*exists, c.exists);
  }
}

// A missing file counts as success and a file is removed. A folder at the path is refused with the
// OS message and left in place.
TEST(LegacyVault, Delete) {
  TempDir dir;
  const fs::path legacy = dir / std::string(kLegacySnapshotFileName);
  EXPECT_TRUE(delete_legacy_vault(dir.path()).ok()) << "a missing file counts as success";

  write_file(legacy, "old");
  ASSERT_TRUE(delete_legacy_vault(dir.path()).ok());
  EXPECT_FALSE(fs::exists(legacy));

  fs::create_directory(legacy);
  auto refused = delete_legacy_vault(dir.path());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(legacy));
}

// Without a data folder, all three helpers fail with the same "unknown path" error.
TEST(LegacyVault, UnknownDataFolder) {
  EXPECT_EQ(legacy_vault_path(std::nullopt).error(), "unknown path");
  EXPECT_EQ(legacy_vault_exists(std::nullopt).error(), "unknown path");
  EXPECT_EQ(delete_legacy_vault(std::nullopt).error(), "unknown path");
}

}  // namespace
}  // namespace quorvel::vault_key

namespace quorvel::vault_key {
namespace {

// Touches the process's PREPARED_VAULT_KEY; CTest runs every case in its own
// process, and no other case here reads the process-wide key.
TEST(ProcessVaultPasswordHash, UsesThePreparedKeyOnceSet) {
  // Before set, the marker's key is a throwaway. After set, it is derived from the prepared key
  // and matches the "bytes 0..31" vector, while "abc" still hashes to its plain b3sum value.
  const auto marker = bytes_of(kMarkerPassword);
  EXPECT_TRUE(vault_password_key(marker).throwaway);
  ASSERT_TRUE(prepared_vault_key().set(key_from(0, 1)));
  EXPECT_FALSE(vault_password_key(marker).throwaway);
  EXPECT_EQ(to_hex(vault_password_hash(marker)),
            "5ceb775143fc73a2e26de7821930eeb5f7711bacb4e2c63a6fa10cf04093c98a");
  EXPECT_EQ(to_hex(vault_password_hash(bytes_of("abc"))),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

}  // namespace
}  // namespace quorvel::vault_key
