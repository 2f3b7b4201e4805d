#include "platform/keychain/keychain_vault_key_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <functional>
#include <future>

#include "vault_key/vault_key.h"

namespace quorvel::platform {
namespace {

QString account() {
  return QString::fromUtf8(vault_key::kAccount.data(), static_cast<qsizetype>(vault_key::kAccount.size()));
}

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

// What a finished job answered, copied out of the worker thread.
struct JobOutcome {
  QKeychain::Error error = QKeychain::NoError;
  std::string error_text;
  std::string text;  // read jobs: the entry's text
};

}  // namespace

// The keychain jobs run on one thread of their own for the whole process, so
// that the caller (the UI thread) only blocks and never spins a nested event
// loop in which other page calls could run. The thread lives until the
// process ends: the Secret Service client keeps callbacks bound to it.
struct KeychainVaultKeyStore::Worker {
  QThread thread;
  QObject* context = nullptr;  // lives in `thread`

  Worker() {
    thread.setObjectName("quorvel-keychain");
    thread.start();
    context = new QObject();
    context->moveToThread(&thread);
  }

  // Starts the job that `make` builds on the worker thread and waits for its
  // answer; none when it did not come within `timeout`.
  std::optional<JobOutcome> run(std::function<QKeychain::Job*()> make, std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<std::promise<JobOutcome>>();
    auto future = answer->get_future();
    QMetaObject::invokeMethod(
        context,
        [make = std::move(make), answer] {
          QKeychain::Job* job = make();
          job->setAutoDelete(true);
          QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* done) {
            JobOutcome outcome;
            outcome.error = done->error();
            if (outcome.error != QKeychain::NoError) outcome.error_text = error_text(*done);
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
              outcome.text = read->textData().toStdString();
            }
            answer->set_value(std::move(outcome));
          });
          job->start();
        },
        Qt::QueuedConnection);
    if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  // Runs `check` on the worker thread; none when it did not answer within `timeout`.
  std::optional<Status<>> run_check(std::function<Status<>()> check, std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<std::promise<Status<>>>();
    auto future = answer->get_future();
    QMetaObject::invokeMethod(
        context, [check = std::move(check), answer] { answer->set_value(check()); }, Qt::QueuedConnection);
    if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
};

namespace {
// The inner text of "OS credential store unavailable: timed out".
const char* const kTimedOut = "timed out";
}  // namespace

KeychainVaultKeyStore::KeychainVaultKeyStore(std::string service, std::unique_ptr<KeyringState> keyring,
                                             std::chrono::milliseconds timeout)
    : service_(std::move(service)), keyring_(std::move(keyring)), timeout_(timeout) {}

KeychainVaultKeyStore::~KeychainVaultKeyStore() = default;

KeychainVaultKeyStore::Worker* KeychainVaultKeyStore::worker() {
  if (!QCoreApplication::instance()) return nullptr;
  static Worker* shared = new Worker();  // never torn down, see Worker
  return shared;
}

Result<std::optional<std::string>> KeychainVaultKeyStore::load() {
  const auto started = std::chrono::steady_clock::now();
  Worker* jobs = worker();
  if (!jobs) return Err(std::string("credential store used before the application started"));
  const QString service = QString::fromStdString(service_);
  auto outcome = jobs->run(
      [service] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(account());
        return job;
      },
      timeout_);
  if (!outcome) return Err(std::string(kTimedOut));
  if (outcome->error == QKeychain::NoError) return std::optional<std::string>(std::move(outcome->text));
  if (outcome->error == QKeychain::EntryNotFound) {
    // A locked keyring hides its entries: "not found" is only true when it is open.
    if (keyring_) {
      const auto left = std::max(std::chrono::milliseconds(0),
                                 timeout_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - started));
      auto open = jobs->run_check([keyring = keyring_] { return keyring->check_unlocked(); }, left);
      if (!open) return Err(std::string(kTimedOut));
      if (!*open) return Err(open->error());
    }
    return std::optional<std::string>();
  }
  return Err(outcome->error_text);
}

Status<> KeychainVaultKeyStore::store(const std::string& text) {
  Worker* jobs = worker();
  if (!jobs) return Err(std::string("credential store used before the application started"));
  const QString service = QString::fromStdString(service_);
  const QString data = QString::fromStdString(text);
  auto outcome = jobs->run(
      [service, data] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(account());
        job->setTextData(data);
        return job;
      },
      timeout_);
  if (!outcome) return Err(std::string(kTimedOut));
  if (outcome->error != QKeychain::NoError) return Err(outcome->error_text);
  return {};
}

}  // namespace quorvel::platform
