/*
 * Serves the app scheme inside Qt WebEngine. register_url_schemes declares the app and deep-link
 * schemes. AppSchemeHandler answers GET requests on the app host, either from RawReplyStore, which
 * hands out single-use URLs for byte replies, or from the serve callback for bundle files. The
 * store caps the bytes waiting to be fetched.
 */
#include "platform/shell/app_scheme.h"

#include <QBuffer>
#include <QUrl>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "base/log.h"
#include "platform/shell/shell_rules.h"

namespace quorvel::shell {
namespace {
auto logger() { return log::logger("quorvel_lib::shell"); }
}  // namespace

void register_url_schemes() {
  const SchemeNames& names = scheme_names();
  QWebEngineUrlScheme app(QByteArray::fromStdString(names.app_scheme));
  app.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // SecureScheme makes the app origin a secure context and CorsEnabled lets it take part in CORS.
  // Deep-link schemes get path syntax and no flags.
  app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(app);

  for (const auto& scheme : names.deep_link_schemes) {
    QWebEngineUrlScheme deep(QByteArray::fromStdString(scheme));
    deep.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(deep);
  }
}

Result<QString> RawReplyStore::put(QByteArray bytes) {
  // The check is skipped when nothing is pending, so one reply larger than the cap is still
  // accepted. Comparing against the cap minus the pending bytes avoids overflowing a sum.
  if (!pending_.isEmpty() && bytes.size() > byte_cap_ - pending_bytes_) {
    return Err(std::string("the page has too many unfetched raw replies (") +
               std::to_string(byte_cap_ >> 20) + " MiB); fetch them before asking for more");
  }
  // Two 128-bit UUIDs, each 32 hex digits in Id128 form, join into a 64-digit token.
  const QString token =
      QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
  pending_bytes_ += bytes.size();
  pending_.insert(token, std::move(bytes));
  return QString::fromStdString(scheme_names().app_origin()) +
         QString::fromUtf8(kRawReplyPrefix.data(), static_cast<int>(kRawReplyPrefix.size())) + token;
}

std::optional<QByteArray> RawReplyStore::take(const QString& token) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return std::nullopt;
  // A token works once: its bytes leave the store and the pending count drops by their size.
  QByteArray out = std::move(it.value());
  pending_.erase(it);
  pending_bytes_ -= out.size();
  return out;
}

bool is_bundle_document_url(const ShellConfig& config, const QUrl& url) {
  const SchemeNames& names = scheme_names();
  if (url.scheme() != QString::fromStdString(names.app_scheme) ||
      url.host() != QString::fromStdString(names.app_host) || url.port() != -1) {
    return false;
  }
  const QString path = url.path(QUrl::FullyDecoded);
  // Raw-reply URLs are never documents, whatever the predicate says.
  if (path.startsWith(QString::fromUtf8(kRawReplyPrefix.data(), static_cast<int>(kRawReplyPrefix.size())))) {
    return false;
  }
  // Without an is_document callback, no URL is a bundle document.
  return config.is_document && config.is_document(url.path(QUrl::FullyEncoded).toStdString());
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (job->requestMethod() != "GET" || url.host() != QString::fromStdString(scheme_names().app_host)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString path = url.path(QUrl::FullyDecoded);
  const QString raw_prefix =
      QString::fromUtf8(kRawReplyPrefix.data(), static_cast<int>(kRawReplyPrefix.size()));
  if (path.startsWith(raw_prefix)) {
    auto bytes = raw_.take(path.mid(raw_prefix.size()));
    if (!bytes) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The buffer's parent is the job, so Qt deletes it together with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(*bytes));
    job->reply("application/octet-stream", buffer);
    return;
  }
  std::optional<ServedFile> asset;
  // The encoded path goes to the serve callback; a missing callback or no file gives UrlNotFound.
  if (serve_) asset = serve_(url.path(QUrl::FullyEncoded).toStdString());
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  logger()->debug("serving {} as {}", path.toStdString(), asset->content_type);
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(asset->bytes));
  job->reply(QByteArray::fromStdString(asset->content_type), buffer);
}

void RefusingSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace quorvel::shell
