// Single instance over a local socket. An exclusive lock in a per-user folder
// (mode 0700, owned by this user) decides the primary before anything listens,
// so two starts at the same moment never both run; the primary then listens
// there. A later start connects (retrying for a while when the primary is not
// listening yet), hands over its arguments and working directory, and exits 0.
// Connections from another user are closed unread. UI thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/shell/instance_lock.h"

namespace quorvel::shell {

// The per-user folder for the socket: $XDG_RUNTIME_DIR/quorvel, else
// /tmp/quorvel-<uid>. Created 0700; refused when it is a link, belongs to
// another user or is open to others.
Result<std::filesystem::path> single_instance_dir();

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // Unreachable: another process holds the lock but never took the
  // arguments within the bound; this start must not run.
  enum class Role { Primary, Forwarded, Unreachable };
  explicit SingleInstance(std::string identifier, QObject* parent = nullptr)
      : QObject(parent), identifier_(std::move(identifier)) {}

  // Takes the lock and listens (Primary), or forwards to the process that
  // holds it (Forwarded, or Unreachable after `forward_bound`). An error when
  // the folder or the lock is unusable.
  Result<Role> start(const std::vector<std::string>& argv, const std::string& cwd,
                     std::chrono::milliseconds forward_bound = std::chrono::seconds(15));
  // Stops listening and drops the lock (before a restart hands over to a new process).
  void stop();

 signals:
  void secondInstance(const QStringList& argv, const QString& cwd);

 private:
  void on_connection();
  bool forward_once(const QByteArray& message);
  Result<Role> listen();
  std::string identifier_;
  InstanceLock lock_;
  QLocalServer* server_ = nullptr;
  QString socket_path_;
};

}  // namespace quorvel::shell
