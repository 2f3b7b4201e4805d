/*
 * Lets only one process per identifier run, with later starts handing their arguments to it.
 * start() first checks the per-user folder from single_instance_dir(), then loops between taking
 * the InstanceLock and calling forward_once(). The lock holder calls listen(), and from then on
 * on_connection() reads one JSON line from each same-user client, answers "ok\n" and emits
 * secondInstance. socket_path_ is set in start() and used by both listen() and forward_once(), so
 * start() must run before either; stop() undoes listen() and drops the lock.
 */
#include "platform/shell/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <cstdlib>
#include <thread>

#include "base/log.h"

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell::single_instance"); }
// Applied to each wait on its own (connect, write, answer), so one forward_once() that connects
// can block for up to three times this.
constexpr int kForwardTimeoutMs = 5000;
constexpr std::chrono::milliseconds kRetryInterval{50};
// 1 MiB limit on the bytes a connection may buffer before its newline arrives.
constexpr qint64 kMaxMessage = 1 << 20;

// A getsockopt failure counts as another user, so the connection is closed rather than read.
bool peer_is_same_user(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

// lstat is used rather than stat, so a symbolic link at this path fails S_ISDIR and is refused
// instead of followed.
Result<std::filesystem::path> single_instance_dir() {
  std::filesystem::path dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    dir = std::filesystem::path(runtime) / "quorvel";
  } else {
    dir = std::filesystem::path("/tmp") / ("quorvel-" + std::to_string(getuid()));
  }
  // EEXIST is accepted because an existing folder is still checked for type, owner and mode below.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Err("cannot create " + dir.string());
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return Err("cannot inspect " + dir.string());
  if (!S_ISDIR(st.st_mode)) return Err(dir.string() + " is not a folder");
  if (st.st_uid != getuid()) return Err(dir.string() + " belongs to another user");
  // Any group or other permission bit refuses the folder: mode 0755 gives 0755 & 077 = 055, which
  // is nonzero.
  if ((st.st_mode & 077) != 0) return Err(dir.string() + " is open to other users");
  return dir;
}

Result<SingleInstance::Role> SingleInstance::start(const std::vector<std::string>& argv,
                                                   const std::string& cwd,
                                                   std::chrono::milliseconds forward_bound) {
  auto dir = single_instance_dir();
  if (!dir) return Err(dir.error());
  socket_path_ = QString::fromStdString((*dir / (identifier_ + ".sock")).string());
  const auto lock_path = *dir / (identifier_ + ".lock");

  QJsonArray args;
  for (const auto& a : argv) args.append(QString::fromStdString(a));
  // The trailing newline frames the message, and on_connection() waits for it; compact JSON
  // escapes newlines inside strings, so the only raw newline is this last one.
  const QByteArray message = QJsonDocument(QJsonObject{{"argv", args}, {"cwd", QString::fromStdString(cwd)}})
                                 .toJson(QJsonDocument::Compact) +
                             "\n";

  // The lock holder is the primary; everyone else forwards to it. The primary
  // may not listen yet (it takes the lock first), so connecting is retried;
  // should it end meanwhile, its lock is free and this start takes over.
  const auto deadline = std::chrono::steady_clock::now() + forward_bound;
  for (;;) {
    auto acquired = lock_.try_acquire(lock_path);
    // A Result<bool>: an error means the lock itself is unusable, and false means another process
    // holds it.
    if (!acquired) return Err(acquired.error());
    if (*acquired) return listen();
    if (forward_once(message)) return Role::Forwarded;
    // The deadline is only checked after a failed forward, so the total wait can exceed
    // forward_bound by up to kForwardTimeoutMs.
    if (std::chrono::steady_clock::now() >= deadline) {
      logger()->error("another instance holds {} but does not take second starts", lock_path.string());
      return Role::Unreachable;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

// Only a failed connection returns false; once connected, the result is true whatever the write
// and answer waits return.
bool SingleInstance::forward_once(const QByteArray& message) {
  QLocalSocket socket;
  socket.connectToServer(socket_path_);
  if (!socket.waitForConnected(kForwardTimeoutMs)) return false;
  socket.write(message);
  socket.waitForBytesWritten(kForwardTimeoutMs);
  // The running instance answers once it has taken the message.
  socket.waitForReadyRead(kForwardTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

Result<SingleInstance::Role> SingleInstance::listen() {
  server_ = new QLocalServer(this);
  // Restricts the socket file to this user; on_connection() also checks each peer's uid.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Only the lock holder gets here: a socket file is one left by an instance that ended.
  QLocalServer::removeServer(socket_path_);
  // On failure the server is deleted and nulled, so stop() and on_connection() see no server.
  if (!server_->listen(socket_path_)) {
    const std::string error = server_->errorString().toStdString();
    delete server_;
    server_ = nullptr;
    return Err("cannot listen for second instances: " + error);
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::on_connection);
  return Role::Primary;
}

// Also callable when this process never listened: server_ is then null and only the lock is
// released.
void SingleInstance::stop() {
  if (server_ != nullptr) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  lock_.release();
}

void SingleInstance::on_connection() {
  // Drains every queued connection in one signal; the server_ check stops the loop if stop() has
  // run.
  while (server_ != nullptr && server_->hasPendingConnections()) {
    QLocalSocket* socket = server_->nextPendingConnection();
    if (!peer_is_same_user(socket->socketDescriptor())) {
      logger()->warn("closed a second-instance connection from another user");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // One buffer per connection, shared with the readyRead handler so partial reads build up
    // across calls.
    auto buffer = std::make_shared<QByteArray>();
    // The guard turns null once the socket is deleted, so a readyRead handled afterwards does
    // nothing.
    QPointer<QLocalSocket> guard(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
      if (!guard) return;
      buffer->append(guard->readAll());
      if (buffer->size() > kMaxMessage) {
        guard->abort();
        return;
      }
      // Only the first line is used; any bytes after its newline are ignored.
      const qsizetype end = buffer->indexOf('\n');
      if (end < 0) return;
      const QJsonDocument doc = QJsonDocument::fromJson(buffer->left(end));
      // The answer goes out even for invalid JSON, so the sender stops waiting without running
      // into its timeout.
      guard->write("ok\n");
      guard->flush();
      guard->disconnectFromServer();
      if (!doc.isObject()) return;
      QStringList argv;
      // A missing "argv" gives an empty list, and non-string elements become empty strings.
      for (const auto& v : doc.object().value("argv").toArray()) argv << v.toString();
      Q_EMIT secondInstance(argv, doc.object().value("cwd").toString());
    });
    // Deleting on disconnect is what nulls the guard used by the handler above.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace quorvel::shell
