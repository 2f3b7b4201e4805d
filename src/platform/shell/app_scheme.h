// The application's URL schemes. register_url_schemes() must run before the
// QApplication exists. AppSchemeHandler serves the page's bundle (documents
// carry the application policy) and the one-shot raw-byte replies of the
// bridge; RefusingSchemeHandler answers every "quorvel://" request with a
// refusal (the navigation veto normally stops them first). UI thread only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/shell/shell_config.h"

namespace quorvel::shell {

void register_url_schemes();

// Raw replies waiting for the page's XMLHttpRequest, each fetched once.
class RawReplyStore {
 public:
  // Stores `bytes` and returns the URL that fetches them.
  QString put(QByteArray bytes);
  // Takes the bytes for `token` (they are gone afterwards).
  std::optional<QByteArray> take(const QString& token);
  void clear() { pending_.clear(); }

 private:
  QHash<QString, QByteArray> pending_;
};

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
