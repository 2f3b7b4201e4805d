/*
 * Tests SecretStore, which keeps client records and secrets in memory and seals them into a
 * snapshot file in the data folder under a key hashed from the given password and the prepared
 * vault key. The fixture makes stores over a temp folder, and helpers read and write raw file
 * bytes so tests can inspect and damage the format. Tests cover the round trip and file header,
 * fresh nonces, wrong keys and damaged files, crash and write failures during save, the
 * throwaway-key and legacy-file refusals, and which paths are allowed. The last part sends the
 * plugin commands through the dispatcher as the page would, including their argument checks.
 */
#include "vault_key/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "commands/dispatcher.h"
#include "commands/vault_plugin.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "support/failing_file_system.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace quorvel::vault_key {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// A view over the string's bytes with no copy, so the string must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::vector<std::uint8_t> vec(std::string_view s) { return {s.begin(), s.end()}; }

// Reads the whole file as bytes; a missing file reads as empty.
std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces the file's whole content, so a test can write damaged or hand-made snapshots.
void write_all(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A store over a temp data folder whose marker password derives from a fixed
// prepared key (or from none: throwaway keys).
class SecretStoreTest : public ::testing::Test {
 protected:
  // The prepared key is captured by value; a store made with nullopt derives the password key from
  // a throwaway key, as before prepare_vault_key. files overrides the file system only when given.
  SecretStore make_store(std::optional<Key> prepared = Key{7, 7, 7}, platform::FileSystem* files = nullptr) {
    SecretStoreOptions options;
    options.data_dir = dir_.path();
    options.hash_password = [prepared](std::span<const std::uint8_t> pw) {
      return derive_password_key(pw, prepared);
    };
    if (files) options.files = files;
    return SecretStore(std::move(options));
  }

  // The two files a store may open, both directly in the data folder.
  std::string current() const { return (dir_ / std::string(kSnapshotFileName)).string(); }
  std::string legacy() const { return (dir_ / std::string(kLegacySnapshotFileName)).string(); }

  // Writes a snapshot holding one client "quorvel" with a session record.
  void write_session(const std::string& session) {
    // A new store each time: it loads whatever file exists, adds the record and saves over it.
    SecretStore store = make_store();
    ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok());
    (void)store.create_client(current(), "quorvel");
    // The create_client call above fails with "Client already exists" when an earlier save already
    // holds the client, so its result is ignored.
    ASSERT_TRUE(store.save_record(current(), "quorvel", "session", bytes_of(session)).ok());
    auto saved = store.save(current());
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  // Gives "error: " plus the message when the file cannot be opened, and nullopt when the client
  // or record is absent, so a single string compare covers both in the tests.
  std::optional<std::string> read_session(std::string_view password = kMarkerPassword) {
    SecretStore store = make_store();
    auto loaded = store.initialize(current(), bytes_of(password));
    if (!loaded) return "error: " + loaded.error();
    if (!store.load_client(current(), "quorvel")) return std::nullopt;
    auto record = store.get_record(current(), "quorvel", "session");
    if (!record.ok() || !record->has_value()) return std::nullopt;
    return std::string((*record)->begin(), (*record)->end());
  }

  TempDir dir_;
};

TEST_F(SecretStoreTest, RoundTripThroughTheFile) {
  {
    SecretStore store = make_store();
    // A missing file loads as an empty vault rather than an error.
    ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok())
        << "a missing file is an empty vault";
    EXPECT_EQ(store.load_client(current(), "quorvel").error(), "Client not found: quorvel");
    ASSERT_TRUE(store.create_client(current(), "quorvel").ok());
    EXPECT_EQ(store.create_client(current(), "quorvel").error(), "Client already exists: quorvel");
    ASSERT_TRUE(
        store.save_record(current(), "quorvel", "session", bytes_of("{\"refresh_token\":\"r1\"}")).ok());
    // An empty value is kept as an empty record, unlike a removed one, which reads back as none.
    ASSERT_TRUE(store.save_record(current(), "quorvel", "empty", {}).ok());
    ASSERT_TRUE(store.save_record(current(), "quorvel", "gone", bytes_of("x")).ok());
    ASSERT_TRUE(store.remove_record(current(), "quorvel", "gone").ok());
    // Removing a record that was never there succeeds.
    ASSERT_TRUE(store.remove_record(current(), "quorvel", "never-there").ok());
    ASSERT_TRUE(store.save_secret(current(), "quorvel", "keys", "signing", bytes_of("s3cret")).ok());
    ASSERT_TRUE(store.save(current()).ok());
    // destroy drops the loaded vault from memory only; the saved file is still there for the
    // checks below.
    ASSERT_TRUE(store.destroy(current()).ok());
    EXPECT_FALSE(store.is_loaded(current()));
    EXPECT_EQ(store.get_record(current(), "quorvel", "session").error(), "Vault not loaded: " + current());
  }

  // The file is readable by its owner only and starts with the 8-byte tag "QRVLSNAP" and a 4-byte
  // version of 1, low byte first.
  struct stat st {};
  ASSERT_EQ(::stat(current().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto file = read_all(current());
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "QRVLSNAP");
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 8, file.begin() + 12),
            (std::vector<std::uint8_t>{1, 0, 0, 0}));
  const std::string raw(file.begin(), file.end());
  // No plaintext record or secret appears anywhere in the file.
  EXPECT_EQ(raw.find("refresh_token"), std::string::npos);
  EXPECT_EQ(raw.find("s3cret"), std::string::npos);
  // The save writes a temporary file beside the snapshot and leaves none behind once it finishes.
  EXPECT_FALSE(fs::exists(current() + ".tmp"));

  SecretStore store = make_store();
  ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok());
  ASSERT_TRUE(store.load_client(current(), "quorvel").ok());
  EXPECT_EQ(store.get_record(current(), "quorvel", "session").value(), vec("{\"refresh_token\":\"r1\"}"));
  EXPECT_EQ(store.get_record(current(), "quorvel", "empty").value(), std::vector<std::uint8_t>());
  EXPECT_EQ(store.get_record(current(), "quorvel", "gone").value(), std::nullopt);
}

// Two saves of the same content are the same size but differ in bytes 12 to 35, the nonce after
// the header.
TEST_F(SecretStoreTest, EverySaveUsesAFreshNonce) {
  write_session("a");
  auto first = read_all(current());
  write_session("a");
  auto second = read_all(current());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(std::vector<std::uint8_t>(first.begin() + 12, first.begin() + 36),
            std::vector<std::uint8_t>(second.begin() + 12, second.begin() + 36));
}

// A wrong password and a different vault key both fail with the same text, and neither changes the
// file.
TEST_F(SecretStoreTest, WrongKeyFailsAndLeavesFileAndLoadedVaultUntouched) {
  write_session("signed-in");
  const auto before = read_all(current());

  EXPECT_EQ(read_session("the machine id, not the marker"), "error: Wrong password or damaged vault file");
  {
    // Another vault key (a new credential entry) cannot read it either.
    SecretStore other = make_store(Key{9});
    EXPECT_EQ(other.initialize(current(), bytes_of(kMarkerPassword)).error(),
              "Wrong password or damaged vault file");
  }
  EXPECT_EQ(read_all(current()), before);

  SecretStore store = make_store();
  ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok());
  // A failed initialize on an already loaded vault keeps its unsaved in-memory records.
  ASSERT_TRUE(store.save_record(current(), "quorvel", "session", bytes_of("unsaved")).ok());
  EXPECT_FALSE(store.initialize(current(), bytes_of("wrong")).ok());
  EXPECT_EQ(store.get_record(current(), "quorvel", "session").value(), vec("unsaved"));
}

// A flipped byte in the sealed data or the nonce fails the key check; a file shorter than the
// header and nonce, an empty one or another tag is not a vault; a higher version number is refused
// by number. Opening never rewrites the file.
TEST_F(SecretStoreTest, DamagedFilesAreRefused) {
  write_session("signed-in");
  const auto good = read_all(current());
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string error;
  } cases[] = {
      {"sealed byte flipped", [](auto& f) { f.back() ^= 1; }, "Wrong password or damaged vault file"},
      {"nonce byte flipped", [](auto& f) { f[20] ^= 1; }, "Wrong password or damaged vault file"},
      {"truncated", [](auto& f) { f.resize(30); }, "Not a vault file"},
      {"empty", [](auto& f) { f.clear(); }, "Not a vault file"},
      {"other magic", [](auto& f) { f[0] = 'X'; }, "Not a vault file"},
      {"newer version", [](auto& f) { f[8] = 2; }, "Unsupported vault file version: 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes);
    write_all(current(), bytes);
    EXPECT_EQ(read_session(), "error: " + c.error);
    EXPECT_EQ(read_all(current()), bytes);
  }
}

TEST_F(SecretStoreTest, CrashBetweenTemporaryWriteAndRenameKeepsTheOldSnapshot) {
  // The fast style forks without re-running the test, so the child sees this fixture's temp
  // folder.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must share this fixture's folder
  write_session("old session");
  EXPECT_EXIT(
      {
        quorvel::testing::FailingFileSystem crashing;
        crashing.before(quorvel::testing::FileCall::rename, 1, [] { ::_exit(3); });
        SecretStore store = make_store(Key{7, 7, 7}, &crashing);
        (void)store.initialize(current(), bytes_of(kMarkerPassword));
        (void)store.save_record(current(), "quorvel", "session", bytes_of("new session"));
        (void)store.save(current());
      },
      ::testing::ExitedWithCode(3), "");
  // The old snapshot is still the one that reads back, since only the rename would have replaced
  // it.
  EXPECT_TRUE(fs::exists(current() + ".tmp")) << "the crash left the temporary file behind";
  EXPECT_EQ(read_session(), "old session");

  // A later save writes over the stale temporary file and renames it as usual.
  write_session("after the crash");  // the stale temporary file does not get in the way
  EXPECT_EQ(read_session(), "after the crash");
  EXPECT_FALSE(fs::exists(current() + ".tmp"));
}

TEST_F(SecretStoreTest, FailedWriteIsReportedAndKeepsTheOldSnapshot) {
  write_session("old session");
  // A directory where the temporary file goes makes opening it fail, so save reports the OS error
  // and the snapshot stays as it was.
  fs::create_directory(current() + ".tmp");  // the temporary file cannot be opened
  SecretStore store = make_store();
  ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok());
  ASSERT_TRUE(store.save_record(current(), "quorvel", "session", bytes_of("new session")).ok());
  EXPECT_EQ(store.save(current()).error(), "Failed to write the vault file: Is a directory (os error 21)");
  EXPECT_EQ(read_session(), "old session");
}

TEST_F(SecretStoreTest, ThrowawayKeyIsNeverSaved) {
  write_session("kept");
  const auto before = read_all(current());
  // The marker hashed with a throwaway key is not the key the file was sealed with, so reading
  // fails.
  SecretStore early = make_store(std::nullopt);  // the marker before prepare_vault_key
  EXPECT_EQ(early.initialize(current(), bytes_of(kMarkerPassword)).error(),
            "Wrong password or damaged vault file");

  TempDir other;
  SecretStoreOptions options;
  options.data_dir = other.path();
  options.hash_password = [](std::span<const std::uint8_t> pw) {
    return derive_password_key(pw, std::nullopt);
  };
  // A store in an empty folder with a throwaway key opens fine but must refuse to save, so nothing
  // sealed under a key that is not kept can reach disk.
  SecretStore fresh(std::move(options));
  const std::string path = (other / std::string(kSnapshotFileName)).string();
  ASSERT_TRUE(fresh.initialize(path, bytes_of(kMarkerPassword)).ok());
  ASSERT_TRUE(fresh.create_client(path, "quorvel").ok());
  EXPECT_EQ(fresh.save(path).error(),
            "Refusing to save the vault: it was opened before the vault key was prepared");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(read_all(current()), before);
}

TEST_F(SecretStoreTest, LegacyFileIsReadWithItsPasswordButNeverWritten) {
  const std::string machine_id = "7d1f0c8e5d7a4b8fa3d2c1b0e9f8a7d67d1f0c8e5d7a4b8fa3d2c1b0e9f8a7d6";
  {
    // A legacy file as an older build left it: sealed under the BLAKE3 hash
    // of the machine identifier.
    VaultClients clients;
    clients["quorvel"].records.emplace("refresh_token", GuardedBytes(bytes_of("r0")));
    // Sealed under hash_vault_password of the machine id with no vault key, as the legacy format
    // expects.
    const Key key = hash_vault_password(bytes_of(machine_id), std::nullopt);
    auto sealed = seal_snapshot(clients, key, system_random());
    ASSERT_TRUE(sealed.ok());
    write_all(legacy(), *sealed);
  }
  // A store with no prepared key can still open the legacy file, since its password needs none.
  SecretStore store = make_store(std::nullopt);  // the legacy password needs no vault key
  ASSERT_TRUE(store.initialize(legacy(), bytes_of(machine_id)).ok());
  EXPECT_EQ(store.get_record(legacy(), "quorvel", "refresh_token").value(), vec("r0"));

  const auto before = read_all(legacy());
  ASSERT_TRUE(store.save_record(legacy(), "quorvel", "session", bytes_of("s")).ok());
  // Saving the legacy path is refused and the file keeps its bytes.
  EXPECT_EQ(store.save(legacy()).error(), "Refusing to save the legacy vault file");
  EXPECT_EQ(read_all(legacy()), before);

  fs::remove(legacy());
  // After the legacy file is removed, initialize still succeeds with an empty vault, but save
  // stays refused and never creates the file.
  ASSERT_TRUE(store.initialize(legacy(), bytes_of(machine_id)).ok())
      << "a missing legacy file reads as empty";
  ASSERT_TRUE(store.create_client(legacy(), "quorvel").ok());
  EXPECT_FALSE(store.save(legacy()).ok());
  EXPECT_FALSE(fs::exists(legacy())) << "no legacy file is ever created";
}

TEST_F(SecretStoreTest, OnlyItsTwoFilesInTheDataFolderAreAllowed) {
  TempDir elsewhere;
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(elsewhere.path(), dir_ / "link");
  // Other names in the folder, the temp name, the name in another folder, a subfolder, a symlinked
  // folder, a .. escape out of the folder, a relative name and an empty path.
  const std::string cases[] = {
      (dir_ / "upload_queue.db").string(),
      (dir_ / "quorvel-auth-v2.hold.tmp").string(),
      (elsewhere / std::string(kSnapshotFileName)).string(),
      (dir_ / "sub" / std::string(kSnapshotFileName)).string(),
      (dir_ / "link" / std::string(kSnapshotFileName)).string(),
      (dir_ / "sub" / ".." / ".." / std::string(kSnapshotFileName)).string(),
      std::string(kSnapshotFileName),
      "",
  };
  SecretStore store = make_store();
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    const std::string refused = "Vault path not allowed: " + path;
    // Each operation refuses with the same text, quoting the path as given.
    EXPECT_EQ(store.initialize(path, bytes_of(kMarkerPassword)).error(), refused);
    EXPECT_EQ(store.save(path).error(), refused);
    EXPECT_EQ(store.destroy(path).error(), refused);
    EXPECT_EQ(store.get_record(path, "quorvel", "session").error(), refused);
  }
  // The refused save wrote nothing into the other folder.
  EXPECT_FALSE(fs::exists(elsewhere / std::string(kSnapshotFileName)));
  // The same file named through a detour is still the allowed one.
  EXPECT_TRUE(store
                  .initialize((dir_ / "sub" / ".." / std::string(kSnapshotFileName)).string(),
                              bytes_of(kMarkerPassword))
                  .ok());
  EXPECT_TRUE(store.is_loaded(current()));

  // Without a data folder in the options, even the normal snapshot path is refused.
  SecretStore no_folder{SecretStoreOptions{}};
  EXPECT_EQ(no_folder.initialize(current(), bytes_of(kMarkerPassword)).error(),
            "Vault path not allowed: " + current());
}

TEST_F(SecretStoreTest, SymlinkInPlaceOfTheSnapshotIsNotFollowed) {
  TempDir elsewhere;
  // A symlink sits where the snapshot would be; reading fails with the OS's symlink-loop error
  // instead of following it to the target.
  fs::create_symlink(elsewhere / "target", current());
  SecretStore store = make_store();
  auto loaded = store.initialize(current(), bytes_of(kMarkerPassword));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Failed to read the vault file: Too many levels of symbolic links (os error 40)");
}

// ---- The page-facing plugin commands ---------------------------------------

// The store's rows behind the dispatcher, called as the granted main window
// calls them ("plugin:vault|{command}").
class VaultCalls {
 public:
  // The dispatcher serves the vault plugin commands over the given store, which must outlive this
  // object.
  explicit VaultCalls(SecretStore& store) : dispatcher_(app_, vault_plugin_commands(store)) {}
  // The runtime is shut down before the members are destroyed.
  ~VaultCalls() { runtime_.shutdown(); }

  // The answer; none when the dispatcher has no such command.
  std::optional<commands::Outcome> operator()(std::string_view command, const Json& args) {
    // Builds a call under the plugin's command name along with a log of its replies.
    auto [call, log] = quorvel::testing::make_call("plugin:vault|" + std::string(command), args);
    // Every permission check passes, so only the command's own checks decide the reply.
    call.permitted = [](std::string_view) { return true; };
    // invoke returns false when no such command is routed.
    if (!dispatcher_.invoke(call)) return std::nullopt;
    // Exactly one reply is expected; error replies become error outcomes.
    const auto reply = log->only();
    if (reply.kind == quorvel::testing::RecordedReply::Kind::Error)
      return commands::Outcome::error_value(reply.error);
    return commands::Outcome::ok(reply.value());
  }

 private:
  quorvel::testing::FakeShell shell_;
  quorvel::testing::FakeCrashReporter crash_;
  Runtime runtime_{1, 1};
  // Declared after shell_, crash_ and runtime_ so they exist when it is built, and before
  // dispatcher_, which is built from it.
  App app_{shell_, runtime_, crash_};
  commands::Dispatcher dispatcher_;
};

TEST_F(SecretStoreTest, PluginCommandsRoundTrip) {
  SecretStore store = make_store();
  VaultCalls invoke_vault_plugin(store);
  // Adds the snapshot path to every call's arguments and turns an unrouted command into a test
  // failure plus an "unrouted" error.
  auto call = [&](std::string_view command, Json args) {
    args["snapshotPath"] = current();
    auto out = invoke_vault_plugin(command, args);
    EXPECT_TRUE(out.has_value()) << command;
    return out.value_or(commands::Outcome::error("unrouted"));
  };
  auto expect_ok = [](const commands::Outcome& o, const Json& value = nullptr) {
    EXPECT_EQ(o.kind, commands::Outcome::Kind::Json) << o.json.dump();
    EXPECT_EQ(o.json, value);
  };
  expect_ok(call("initialize", {{"password", std::string(kMarkerPassword)}}));
  EXPECT_EQ(call("load_client", {{"client", "quorvel"}}).json, "Client not found: quorvel");
  // The client name may also come as an array of byte values instead of a string.
  expect_ok(call("create_client", {{"client", Json::array({'q', 'u', 'o', 'r', 'v', 'e', 'l'})}}));
  // Record values travel as arrays of byte numbers and come back the same way.
  expect_ok(call("save_store_record", {{"client", "quorvel"}, {"key", "session"}, {"value", {104, 105}}}));
  expect_ok(
      call("save_secret", {{"client", "quorvel"}, {"vault", "v"}, {"recordPath", "r"}, {"secret", {1, 2}}}));
  expect_ok(call("save", Json::object()));
  expect_ok(call("destroy", Json::object()));
  expect_ok(call("initialize", {{"password", std::string(kMarkerPassword)}}));
  expect_ok(call("load_client", {{"client", "quorvel"}}));
  expect_ok(call("get_store_record", {{"client", "quorvel"}, {"key", "session"}}), Json::array({104, 105}));
  expect_ok(call("remove_store_record", {{"client", "quorvel"}, {"key", "session"}}));
  // A removed record reads back as null.
  expect_ok(call("get_store_record", {{"client", "quorvel"}, {"key", "session"}}), nullptr);

  const commands::Outcome refused =
      call("execute_procedure", {{"client", "quorvel"}, {"procedure", Json::object()}});
  EXPECT_EQ(refused.kind, commands::Outcome::Kind::Error);
  // execute_procedure is routed but always refused with this text.
  EXPECT_EQ(refused.json, "Vault procedures are not supported");
  // An unknown command is not routed at all, so no reply exists.
  EXPECT_FALSE(invoke_vault_plugin("unload_everything", Json::object()).has_value());
}

// Each bad argument gets a text naming the key and the command; a null value counts as missing,
// and byte values outside 0 to 255 are rejected.
TEST_F(SecretStoreTest, PluginArgumentErrors) {
  SecretStore store = make_store();
  ASSERT_TRUE(store.initialize(current(), bytes_of(kMarkerPassword)).ok());
  ASSERT_TRUE(store.create_client(current(), "quorvel").ok());
  VaultCalls invoke_vault_plugin(store);
  struct Case {
    const char* name;
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"no path", "save", Json::object(), "command save missing required key snapshotPath"},
      {"path not text",
       "save",
       {{"snapshotPath", 5}},
       "invalid args `snapshotPath` for command `save`: expected a string"},
      {"no password",
       "initialize",
       {{"snapshotPath", current()}},
       "command initialize missing required key password"},
      {"null client",
       "load_client",
       {{"snapshotPath", current()}, {"client", nullptr}},
       "command load_client missing required key client"},
      {"value not bytes",
       "save_store_record",
       {{"snapshotPath", current()}, {"client", "quorvel"}, {"key", "k"}, {"value", "hi"}},
       "invalid args `value` for command `save_store_record`: expected an array of bytes"},
      {"byte out of range",
       "save_store_record",
       {{"snapshotPath", current()}, {"client", "quorvel"}, {"key", "k"}, {"value", {1, 256}}},
       "invalid args `value` for command `save_store_record`: expected an array of bytes"},
      {"negative byte",
       "save_store_record",
       {{"snapshotPath", current()}, {"client", "quorvel"}, {"key", "k"}, {"value", {-1}}},
       "invalid args `value` for command `save_store_record`: expected an array of bytes"},
      {"name of the wrong kind",
       "get_store_record",
       {{"snapshotPath", current()}, {"client", "quorvel"}, {"key", 3}},
       "invalid args `key` for command `get_store_record`: expected a string or an array of bytes"},
      {"arguments not an object", "save", Json::array(),
       "invalid args for command `save`: expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = invoke_vault_plugin(c.command, c.args);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->kind, commands::Outcome::Kind::Error);
    EXPECT_EQ(out->json, c.error);
  }
  // None of the rejected calls stored the k record.
  EXPECT_EQ(store.get_record(current(), "quorvel", "k").value(), std::nullopt)
      << "no bad call stored anything";
}

}  // namespace
}  // namespace quorvel::vault_key
