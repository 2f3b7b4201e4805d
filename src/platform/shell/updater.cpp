/*
 * Carries the update flow from the manifest to a verified package. check() fetches the manifest
 * from the first endpoint and keeps a newer entry in available_. fetch_verified() downloads that
 * entry's package, checks its minisign signature against the configured key and keeps it in
 * verified_package_. download() and download_and_install() wrap fetch_verified(), and install()
 * only answers once a verified package exists, so check() has to run first.
 */
#include "platform/shell/updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "base/build_config.h"
#include "base/log.h"
#include "platform/shell/minisign.h"

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell::updater"); }
// A transfer timeout: the request is aborted after this long without data, not after this long in
// total.
constexpr int kTimeoutMs = 60000;

Result<QUrl> checked_url(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
    return Err("not a usable update URL: " + text);
  }
  // Plain http is only accepted in non-release builds.
  if (build::kRelease && url.scheme() != "https") return Err("update URLs must use https: " + text);
  return url;
}

void get(QNetworkAccessManager* network, const QUrl& url, std::function<void(Result<QByteArray>)> done) {
  QNetworkRequest request(url);
  // Redirects are followed, except from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(kTimeoutMs);
  QNetworkReply* reply = network->get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
    // Scheduled first so the reply is freed on every return path below.
    reply->deleteLater();
    // Without an HTTP status this reads 0, which falls outside 200–299 and is reported as an
    // error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
      done(Err(reply->errorString().toStdString()));
      return;
    }
    if (status < 200 || status > 299) {
      done(Err("the update server answered with status " + std::to_string(status)));
      return;
    }
    done(reply->readAll());
  });
}

}  // namespace

// config_ is a reference, so the ShellConfig must outlive the Updater.
Updater::Updater(const ShellConfig& config, QObject* parent)
    : QObject(parent), config_(config), network_(new QNetworkAccessManager(this)) {}

void Updater::check(Done done) {
  if (config_.updater_endpoints.empty()) {
    done(commands::Outcome::error(kNoEndpoints));
    return;
  }
  // Only the first endpoint is used.
  auto url = checked_url(config_.updater_endpoints.front());
  if (!url) {
    done(commands::Outcome::error(url.error()));
    return;
  }
  get(network_, *url, [this, done](Result<QByteArray> body) {
    if (!body) {
      done(commands::Outcome::error("Could not fetch a valid release JSON from the remote: " + body.error()));
      return;
    }
    // Parsed without exceptions: invalid JSON gives a value that is not an object, which
    // parse_update_manifest refuses.
    const Json manifest = Json::parse(body->toStdString(), nullptr, false);
    auto info = parse_update_manifest(manifest, update_target());
    if (!info) {
      done(commands::Outcome::error(info.error()));
      return;
    }
    if (!is_newer_version(info->version, config_.version)) {
      // Clearing it makes a later download answer that no update is available.
      available_.reset();
      done(commands::Outcome::ok(nullptr));
      return;
    }
    available_ = *info;
    // A newly offered version invalidates any package verified earlier.
    verified_package_.reset();
    logger()->info("update {} is available", info->version);
    Json answer = Json::object();
    answer["currentVersion"] = config_.version;
    answer["version"] = info->version;
    answer["date"] = info->pub_date;
    answer["body"] = info->notes;
    answer["rawJson"] = manifest;
    done(commands::Outcome::ok(std::move(answer)));
  });
}

void Updater::fetch_verified(std::function<void(Status<>)> done) {
  if (!available_) {
    done(Err(std::string("no update is available; check for one first")));
    return;
  }
  auto url = checked_url(available_->url);
  if (!url) {
    done(Err(url.error()));
    return;
  }
  // A copy, so a check that replaces available_ during the download does not change what gets
  // verified.
  const UpdateInfo info = *available_;
  get(network_, *url, [this, info, done](Result<QByteArray> body) {
    if (!body) {
      done(Err("the update package could not be downloaded: " + body.error()));
      return;
    }
    const auto key = decode_base64(config_.updater_pubkey);
    const auto signature = decode_base64(info.signature);
    // Bad base64 in either the key or the signature ends in kSignatureFailed.
    if (!key || !signature) {
      done(Err(std::string(kSignatureFailed)));
      return;
    }
    if (auto verified = minisign_verify(*key, *signature, std::string_view(body->constData(), body->size()));
        !verified) {
      logger()->warn("update package {} refused: {}", info.version, verified.error());
      done(Err(verified.error()));
      return;
    }
    // The package is kept only after it has been verified.
    verified_package_ = std::move(*body);
    done({});
  });
}

void Updater::download(Done done) {
  fetch_verified(
      [done](Status<> s) { done(s ? commands::Outcome::ok(nullptr) : commands::Outcome::error(s.error())); });
}

void Updater::install(Done done) {
  if (!verified_package_) {
    done(commands::Outcome::error("no verified update package has been downloaded"));
    return;
  }
  // Even with a verified package, the answer is kInstallUnsupported.
  done(commands::Outcome::error(kInstallUnsupported));
}

void Updater::download_and_install(Done done) {
  fetch_verified([this, done](Status<> s) {
    if (!s) {
      done(commands::Outcome::error(s.error()));
      return;
    }
    // Reached only after a successful fetch.
    install(done);
  });
}

}  // namespace quorvel::shell
