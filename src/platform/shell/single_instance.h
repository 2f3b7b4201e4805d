// Single instance over a local socket. The first process listens in a per-user
// folder (mode 0700, owned by this user); a later start connects, hands over
// its arguments and working directory, and exits 0. Connections from another
// user are closed unread. UI thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.h"

namespace quorvel::shell {

// The per-user folder for the socket: $XDG_RUNTIME_DIR/quorvel, else
// /tmp/quorvel-<uid>. Created 0700; refused when it is a link, belongs to
// another user or is open to others.
Result<std::filesystem::path> single_instance_dir();

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role { Primary, Forwarded };
  explicit SingleInstance(std::string identifier, QObject* parent = nullptr)
      : QObject(parent), identifier_(std::move(identifier)) {}

  // Forwards to a running instance (Forwarded) or starts listening (Primary).
  Result<Role> start(const std::vector<std::string>& argv, const std::string& cwd);
  // Stops listening (before a restart hands over to a new process).
  void stop();

 signals:
  void secondInstance(const QStringList& argv, const QString& cwd);

 private:
  void on_connection();
  std::string identifier_;
  QLocalServer* server_ = nullptr;
  QString socket_path_;
};

}  // namespace quorvel::shell
