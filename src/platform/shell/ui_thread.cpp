/*
 * Moves work onto the QCoreApplication's thread with invocations queued on the application object;
 * with no application, posted and blocking work is dropped.
 */
#include "platform/shell/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorvel::shell {

bool on_ui_thread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void post_to_ui(std::function<void()> work) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void run_on_ui_blocking(const std::function<void()>& work) {
  if (on_ui_thread()) {
    work();
    return;
  }
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // The caller blocks until the UI thread has run the work; the check above avoids a
  // self-deadlock.
  QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

}  // namespace quorvel::shell
