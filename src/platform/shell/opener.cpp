#include "platform/shell/opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <system_error>

namespace quorvel::shell {

Status<> open_with_system(const QString& target) {
  const QString program = QStandardPaths::findExecutable("xdg-open");
  if (program.isEmpty()) return Err(std::string("no system handler (xdg-open) is installed"));
  // "--" is not understood by xdg-open; a target starting with "-" is refused instead.
  if (target.startsWith('-')) return Err("Not allowed to open " + target.toStdString());
  if (!QProcess::startDetached(program, {target})) {
    return Err(std::string("the system handler could not be started"));
  }
  return {};
}

Status<> reveal_in_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Err("No such file or directory: " + path.string());
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
  // A folder opens to show its contents (the recordings folder); a file is
  // shown selected in its folder.
  const bool is_folder = std::filesystem::is_directory(path, ec);
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", is_folder ? "ShowFolders" : "ShowItems");
  call << QStringList{uri} << QString();
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (answer.type() == QDBusMessage::ReplyMessage) return {};
  const auto folder = is_folder ? path : path.parent_path();
  return open_with_system(QString::fromStdString(folder.string()));
}

}  // namespace quorvel::shell
