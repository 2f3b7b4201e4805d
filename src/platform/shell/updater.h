// The updater: reads the manifest from the configured endpoint, offers a newer
// version, downloads its package and verifies the package's minisign
// signature before anything else happens to it. On Linux nothing is installed:
// a verified package is answered with kInstallUnsupported. UI thread; each
// operation answers once through its callback.
#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

#include "commands/command.h"
#include "platform/shell/shell_config.h"
#include "platform/shell/update_manifest.h"

class QNetworkAccessManager;

namespace quorvel::shell {

inline constexpr const char* kInstallUnsupported = "Installing updates is not supported on this platform";

class Updater : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(commands::Outcome)>;
  Updater(const ShellConfig& config, QObject* parent = nullptr);

  // null when no newer version, else {currentVersion, version, date, body, rawJson}.
  void check(Done done);
  // Downloads and verifies the checked update's package (held for install).
  void download(Done done);
  void install(Done done);
  void download_and_install(Done done);

 private:
  void fetch_verified(std::function<void(Status<>)> done);

  const ShellConfig& config_;
  QNetworkAccessManager* network_;
  std::optional<UpdateInfo> available_;
  std::optional<QByteArray> verified_package_;
};

}  // namespace quorvel::shell
