// Baseline for the shell benchmarks: the least a Qt WebEngine window does.
// A one-line page marks its first script; an echo object on a QWebChannel
// answers each ping with a pong (the transport's own round trip).
#include <QApplication>
#include <QFile>
#include <QObject>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

class Echo : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void ping(const QString& id) { Q_EMIT pong(id); }
 Q_SIGNALS:
  void pong(const QString& id);
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWebEngineView view;
  QWebChannel channel;
  Echo echo;
  channel.registerObject("echo", &echo);
  view.page()->setWebChannel(&channel, QWebEngineScript::MainWorld);
  QFile file(":/qtwebchannel/qwebchannel.js");
  file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  view.page()->scripts().insert(script);
  // One line of text; its first painted frame is marked the way the page marks its first screen.
  view.setHtml(
      "<p>Quorvel</p><script>performance.mark('quorvel:first-script');"
      "requestAnimationFrame(() => performance.mark('quorvel:first-screen'))</script>",
      QUrl("https://baseline.invalid/"));
  view.resize(1200, 800);
  view.show();
  return app.exec();
}

#include "bare_view.moc"
