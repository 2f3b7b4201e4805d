// The application's URL schemes. register_url_schemes() must run before the
// QApplication exists. AppSchemeHandler serves the page's bundle (documents
// carry the application policy) and the one-shot raw-byte replies of the
// bridge; RefusingSchemeHandler answers every "quorvel://" request with a
// refusal (the navigation veto normally stops them first). UI thread only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/shell/shell_config.h"

namespace quorvel::shell {

void register_url_schemes();

// Raw replies waiting for the page's XMLHttpRequest, each fetched once, and
// dropped with their document (clear). Any number may wait; memory is bounded
// by a byte cap over all waiting replies: a reply that would pass it is
// refused (put answers an error), unless nothing waits, so one reply of any
// size always goes through.
class RawReplyStore {
 public:
  static constexpr qsizetype kDefaultByteCap = qsizetype{512} << 20;  // 512 MiB
  explicit RawReplyStore(qsizetype byte_cap = kDefaultByteCap) : byte_cap_(byte_cap) {}

  // Stores `bytes` and returns the URL that fetches them, or the refusal text.
  Result<QString> put(QByteArray bytes);
  // Takes the bytes for `token` (they are gone afterwards).
  std::optional<QByteArray> take(const QString& token);
  void clear() {
    pending_.clear();
    pending_bytes_ = 0;
  }
  qsizetype pending_bytes() const { return pending_bytes_; }

 private:
  qsizetype byte_cap_;
  qsizetype pending_bytes_ = 0;
  QHash<QString, QByteArray> pending_;
};

// Whether `url` is one of the bundle's HTML documents on the application's
// origin (never a raw reply): the only documents the main window shows and
// the only ones whose calls the bridge takes.
bool is_bundle_document_url(const ShellConfig& config, const QUrl& url);

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using Serve = std::function<std::optional<ServedFile>(std::string_view request_path)>;
  AppSchemeHandler(Serve serve, RawReplyStore& raw, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), serve_(std::move(serve)), raw_(raw) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  Serve serve_;
  RawReplyStore& raw_;
};

class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace quorvel::shell
