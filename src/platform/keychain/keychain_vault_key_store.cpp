#include "platform/keychain/keychain_vault_key_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "vault_key/vault_key.h"

namespace quorvel::platform {
namespace {

std::string error_text(const QKeychain::Job& job) {
  std::string text = job.errorString().toStdString();
  if (!text.empty()) return text;
  switch (job.error()) {
    case QKeychain::EntryNotFound:
      return "entry not found";
    case QKeychain::AccessDeniedByUser:
      return "access denied by the user";
    case QKeychain::AccessDenied:
      return "access denied";
    case QKeychain::NoBackendAvailable:
      return "no credential store available";
    default:
      return "credential store error";
  }
}

// Runs `job` to its end (or until the time-out) in a local event loop.
// False on time-out; the job then deletes itself whenever it finishes.
bool run_job(QKeychain::Job* job, std::chrono::milliseconds timeout) {
  job->setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  job->start();
  if (!finished) loop.exec();
  if (!finished) {
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
  }
  return finished;
}

}  // namespace

KeychainVaultKeyStore::KeychainVaultKeyStore(std::string service, std::unique_ptr<KeyringState> keyring,
                                             std::chrono::milliseconds timeout)
    : service_(std::move(service)), keyring_(std::move(keyring)), timeout_(timeout) {}

Result<std::optional<std::string>> KeychainVaultKeyStore::load() {
  if (!QCoreApplication::instance())
    return Err(std::string("credential store used before the application started"));
  auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
  job->setInsecureFallback(false);
  job->setKey(
      QString::fromUtf8(vault_key::kAccount.data(), static_cast<qsizetype>(vault_key::kAccount.size())));
  if (!run_job(job, timeout_)) return Err(std::string("the credential store did not answer"));
  std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);

  if (job->error() == QKeychain::NoError) return std::optional<std::string>(job->textData().toStdString());
  if (job->error() == QKeychain::EntryNotFound) {
    // A locked keyring hides its entries: "not found" is only true when it is open.
    if (keyring_) {
      if (auto open = keyring_->check_unlocked(); !open) return Err(open.error());
    }
    return std::optional<std::string>();
  }
  return Err(error_text(*job));
}

Status<> KeychainVaultKeyStore::store(const std::string& text) {
  if (!QCoreApplication::instance())
    return Err(std::string("credential store used before the application started"));
  auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
  job->setInsecureFallback(false);
  job->setKey(
      QString::fromUtf8(vault_key::kAccount.data(), static_cast<qsizetype>(vault_key::kAccount.size())));
  job->setTextData(QString::fromStdString(text));
  if (!run_job(job, timeout_)) return Err(std::string("the credential store did not answer"));
  std::unique_ptr<QKeychain::WritePasswordJob> owned(job);
  if (job->error() != QKeychain::NoError) return Err(error_text(*job));
  return {};
}

}  // namespace quorvel::platform
