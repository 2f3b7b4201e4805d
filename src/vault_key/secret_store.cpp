/*
 * Keeps decrypted secret-store snapshots in memory, one per resolved file path, and writes them
 * back sealed. initialize derives the key from the password, opens the file if it exists and
 * registers the snapshot. The client, record and secret calls then need it loaded, and save seals
 * the clients and replaces the file atomically. Each public method takes the one mutex. Paths are
 * accepted only as the two known file names directly inside the data folder.
 */
#include "vault_key/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/log.h"

namespace quorvel::vault_key {
namespace fs = std::filesystem;

namespace {

// A snapshot file larger than this is not one of ours.
constexpr off_t kMaxSnapshotSize = 64 * 1024 * 1024;

// Owns a descriptor on the read path, so every early return closes it.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; the close's own error (a late write failure) counts.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// The file's bytes; none when it does not exist.
Result<std::optional<std::vector<std::uint8_t>>> read_snapshot_file(const fs::path& path) {
  const std::string prefix = "Failed to read the vault file: ";
  // With O_NOFOLLOW, a symbolic link as the file name is an error instead of a read of its target.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file is not an error: it yields an empty optional, and initialize then starts with
    // no clients.
    if (errno == ENOENT) return std::optional<std::vector<std::uint8_t>>();
    return Err(prefix + os_error_text(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err(prefix + os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return Err(prefix + "not a regular file");
  // The size is checked before allocating, so at most 64 MiB is read into memory.
  if (st.st_size > kMaxSnapshotSize) return Err(prefix + "file too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err(prefix + os_error_text(errno));
    // A file that shrank while being read ends early, and the buffer is cut to the bytes actually
    // read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

Status<> write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                               platform::FileSystem& files) {
  // The temporary is the target path with ".tmp" appended, so it sits in the same folder.
  fs::path temp = path;
  temp += ".tmp";
  auto st = files.replace_atomically(temp, path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                     {.mode = 0600, .exact_mode = true});
  if (st) return {};
  // The rename itself is durable only once the folder is synced.
  if (st.error().only_folder_sync)
    return Err("Failed to sync the vault folder: " + os_error_text(st.error().code));
  return Err("Failed to write the vault file: " + os_error_text(st.error().code));
}

// One loaded file: its derived key, whether that derivation was a throwaway one, and the decrypted
// clients.
struct SecretStore::Snapshot {
  GuardedBytes key;  // no access between uses
  // Copied from the password derivation. A throwaway snapshot can be read and changed, but save
  // refuses it.
  bool throwaway = false;
  VaultClients clients;
};

// Initialises libsodium early. The result is ignored here; GuardedBytes checks it again on
// allocation.
SecretStore::SecretStore(SecretStoreOptions options) : options_(std::move(options)) { sodium_ready(); }

SecretStore::~SecretStore() = default;

// Accepts a path only when its file name is one of the two snapshot names and its folder, made
// absolute and weakly canonical, equals the data folder. The returned path is rebuilt from the
// data folder, so one file always maps to one key in snapshots_, e.g. "<data>/sub/../<name>"
// resolves to "<data>/<name>".
Result<fs::path> SecretStore::resolve(const std::string& snapshot_path) const {
  const std::string refused = "Vault path not allowed: " + snapshot_path;
  if (!options_.data_dir || snapshot_path.empty()) return Err(refused);
  const fs::path requested(snapshot_path);
  const std::string name = requested.filename().string();
  if (name != kSnapshotFileName && name != kLegacySnapshotFileName) return Err(refused);
  std::error_code ec_dir, ec_data;
  const fs::path dir = fs::weakly_canonical(fs::absolute(requested).parent_path(), ec_dir);
  const fs::path data = fs::weakly_canonical(fs::absolute(*options_.data_dir), ec_data);
  if (ec_dir || ec_data || dir != data) return Err(refused);
  return data / name;
}

// Callers hold mutex_. The pointer stays valid until destroy, or a new initialize of the same
// path, replaces the entry.
Result<SecretStore::Snapshot*> SecretStore::loaded(const std::string& snapshot_path) {
  auto path = resolve(snapshot_path);
  if (!path) return Err(path.error());
  auto it = snapshots_.find(*path);
  if (it == snapshots_.end()) return Err("Vault not loaded: " + snapshot_path);
  return it->second.get();
}

Result<VaultClient*> SecretStore::client_of(const std::string& snapshot_path, const std::string& client) {
  auto snapshot = loaded(snapshot_path);
  if (!snapshot) return Err(snapshot.error());
  auto it = (*snapshot)->clients.find(client);
  if (it == (*snapshot)->clients.end()) return Err("Client not found: " + client);
  return &it->second;
}

Status<> SecretStore::initialize(const std::string& snapshot_path, std::span<const std::uint8_t> password) {
  std::lock_guard lock(mutex_);
  auto path = resolve(snapshot_path);
  if (!path) return Err(path.error());

  auto snapshot = std::make_unique<Snapshot>();
  {
    // The derived key is copied into guarded memory and the plain copy is wiped at once, before
    // any file access can fail.
    PasswordKey derived = options_.hash_password(password);
    snapshot->key = GuardedBytes(derived.key);
    snapshot->throwaway = derived.throwaway;
    sodium_memzero(derived.key.data(), derived.key.size());
  }

  auto file = read_snapshot_file(*path);
  if (!file) return Err(file.error());
  if (file->has_value()) {
    // The key is readable only while open_snapshot runs and is locked again before the result is
    // checked. A failed open registers nothing and leaves any earlier snapshot for this path in
    // place.
    snapshot->key.make_readonly();
    auto clients = open_snapshot(**file, snapshot->key.span());
    snapshot->key.make_noaccess();
    if (!clients) return Err(clients.error());
    snapshot->clients = std::move(*clients);
  } else {
    snapshot->key.make_noaccess();
  }
  // Initializing a path that is already loaded replaces its snapshot and drops its unsaved
  // changes.
  snapshots_.insert_or_assign(*path, std::move(snapshot));
  return {};
}

Status<> SecretStore::destroy(const std::string& snapshot_path) {
  std::lock_guard lock(mutex_);
  auto path = resolve(snapshot_path);
  if (!path) return Err(path.error());
  // An unknown path still succeeds. Only memory is freed; the file on disk is left as it is.
  snapshots_.erase(*path);
  return {};
}

Status<> SecretStore::save(const std::string& snapshot_path) {
  std::lock_guard lock(mutex_);
  auto path = resolve(snapshot_path);
  if (!path) return Err(path.error());
  auto it = snapshots_.find(*path);
  if (it == snapshots_.end()) return Err("Vault not loaded: " + snapshot_path);
  Snapshot& snapshot = *it->second;
  if (path->filename() == kLegacySnapshotFileName) {
    // The legacy file is only read (for its migration) and deleted.
    return Err(std::string("Refusing to save the legacy vault file"));
  }
  if (snapshot.throwaway) {
    log::logger("quorvel_lib::vault_key")
        ->error("[Vault] refusing to save a vault opened before prepare_vault_key");
    return Err(std::string("Refusing to save the vault: it was opened before the vault key was prepared"));
  }

  snapshot.key.make_readonly();
  // The seal draws from the injected random source and reads the key only between the two
  // protection changes.
  auto sealed = seal_snapshot(snapshot.clients, snapshot.key.span(), *options_.random);
  snapshot.key.make_noaccess();
  if (!sealed) return Err(sealed.error());

  std::error_code ec;
  // The data folder may not exist yet when the first save runs.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return Err("Failed to write the vault file: " + os_error_text(ec));
  return write_file_atomically(*path, *sealed, *options_.files);
}

Status<> SecretStore::create_client(const std::string& snapshot_path, const std::string& client) {
  std::lock_guard lock(mutex_);
  auto snapshot = loaded(snapshot_path);
  if (!snapshot) return Err(snapshot.error());
  // try_emplace leaves an existing client untouched, so a duplicate name fails instead of clearing
  // its records.
  if (!(*snapshot)->clients.try_emplace(client).second) return Err("Client already exists: " + client);
  return {};
}

// Only checks that the snapshot is loaded and has this client; nothing is read from disk.
Status<> SecretStore::load_client(const std::string& snapshot_path, const std::string& client) {
  std::lock_guard lock(mutex_);
  auto found = client_of(snapshot_path, client);
  if (!found) return Err(found.error());
  return {};
}

Result<std::optional<std::vector<std::uint8_t>>> SecretStore::get_record(const std::string& snapshot_path,
                                                                         const std::string& client,
                                                                         const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = client_of(snapshot_path, client);
  if (!found) return Err(found.error());
  auto it = (*found)->records.find(key);
  if (it == (*found)->records.end()) return std::optional<std::vector<std::uint8_t>>();
  auto value = it->second.span();
  // Returns a copy in an ordinary vector, outside guarded memory.
  return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(value.begin(), value.end()));
}

Status<> SecretStore::save_record(const std::string& snapshot_path, const std::string& client,
                                  const std::string& key, std::span<const std::uint8_t> value) {
  std::lock_guard lock(mutex_);
  auto found = client_of(snapshot_path, client);
  if (!found) return Err(found.error());
  (*found)->records.insert_or_assign(key, GuardedBytes(value));
  return {};
}

Status<> SecretStore::remove_record(const std::string& snapshot_path, const std::string& client,
                                    const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = client_of(snapshot_path, client);
  if (!found) return Err(found.error());
  (*found)->records.erase(key);
  return {};
}

Status<> SecretStore::save_secret(const std::string& snapshot_path, const std::string& client,
                                  const std::string& vault, const std::string& record_path,
                                  std::span<const std::uint8_t> secret) {
  std::lock_guard lock(mutex_);
  auto found = client_of(snapshot_path, client);
  if (!found) return Err(found.error());
  (*found)->secrets.insert_or_assign({vault, record_path}, GuardedBytes(secret));
  return {};
}

bool SecretStore::is_loaded(const std::string& snapshot_path) {
  std::lock_guard lock(mutex_);
  auto path = resolve(snapshot_path);
  // A path that resolve refuses answers false rather than an error.
  return path && snapshots_.count(*path) > 0;
}

}  // namespace quorvel::vault_key
