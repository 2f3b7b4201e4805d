/*
 * Turns MenuSpec and TraySpec into Qt menus through add_items(), which is shared by the window's
 * menu bar and the tray's context menu. Custom items pass their id to on_item, and predefined
 * items are wired to the window or its page's web actions. The tray maps Qt activation reasons
 * onto TrayIconEvent for on_icon, and app_icon() builds the icon from raw RGBA pixels or draws a
 * fallback.
 */
#include "platform/shell/tray_menu.h"

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"

namespace quorvel::shell {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// window is null for the tray, so predefined items there get a label and shortcut but nothing is
// connected to them.
void add_items(QMenu* menu, const std::vector<MenuItem>& items, ShellWindow* window,
               const std::function<void(std::string_view)>& on_item) {
  for (const auto& item : items) {
    if (item.kind == MenuItem::Kind::Separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    // Writes into the outer `action` by reference; the view is the connection context, so the link
    // ends when the view is destroyed.
    auto page_action = [&](const char* label, QWebEnginePage::WebAction web_action,
                           QKeySequence::StandardKey key) {
      action = menu->addAction(QObject::tr(label));
      action->setShortcut(key);
      if (window != nullptr) {
        QWebEngineView* view = window->view();
        QObject::connect(action, &QAction::triggered, view,
                         [view, web_action] { view->page()->triggerAction(web_action); });
      }
    };
    switch (item.kind) {
      case MenuItem::Kind::Custom: {
        action = menu->addAction(q(item.label));
        // An empty result means the item gets no shortcut at all.
        const std::string accel = portable_accelerator(item.accelerator);
        if (!accel.empty()) {
          QKeySequence seq(q(accel));
          if (!seq.isEmpty()) action->setShortcut(seq);  // an unusable text leaves the item without one
        }
        // The id is copied so the handler owns it and does not depend on the spec staying alive.
        const std::string id = item.id;
        // The handler holds its own copy of on_item; an empty function makes the click do nothing.
        QObject::connect(action, &QAction::triggered, menu, [on_item, id] {
          if (on_item) on_item(id);
        });
        break;
      }
      case MenuItem::Kind::CloseWindow:
        action = menu->addAction(QObject::tr("Close Window"));
        action->setShortcut(QKeySequence::Close);
        if (window != nullptr) QObject::connect(action, &QAction::triggered, window, &QWidget::close);
        break;
      case MenuItem::Kind::Undo:
        page_action("&Undo", QWebEnginePage::Undo, QKeySequence::Undo);
        break;
      case MenuItem::Kind::Redo:
        page_action("&Redo", QWebEnginePage::Redo, QKeySequence::Redo);
        break;
      case MenuItem::Kind::Cut:
        page_action("Cu&t", QWebEnginePage::Cut, QKeySequence::Cut);
        break;
      case MenuItem::Kind::Copy:
        page_action("&Copy", QWebEnginePage::Copy, QKeySequence::Copy);
        break;
      case MenuItem::Kind::Paste:
        page_action("&Paste", QWebEnginePage::Paste, QKeySequence::Paste);
        break;
      case MenuItem::Kind::SelectAll:
        page_action("Select &All", QWebEnginePage::SelectAll, QKeySequence::SelectAll);
        break;
      // Never reached, because separators are handled before the switch; the case only completes
      // it.
      case MenuItem::Kind::Separator:
        break;
    }
  }
}

}  // namespace

void install_menu_bar(ShellWindow& window, const MenuSpec& spec,
                      std::function<void(std::string_view)> on_item) {
  QMenuBar* bar = window.menuBar();
  // Clearing first makes a second install replace the old menus rather than add to them.
  bar->clear();
  for (const auto& sub : spec.submenus) {
    QMenu* menu = bar->addMenu(q(sub.title));
    add_items(menu, sub.items, &window, on_item);
  }
}

Result<QSystemTrayIcon*> create_tray(QObject* owner, const QIcon& icon, const TraySpec& spec,
                                     std::function<void(std::string_view)> on_item,
                                     std::function<void(const TrayIconEvent&)> on_icon) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    return Err(std::string("no system tray host is available"));
  }
  auto* tray = new QSystemTrayIcon(icon, owner);
  // The menu is created without a parent and removed through the tray's destroyed signal, so its
  // lifetime follows the tray.
  auto* menu = new QMenu();
  QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
  add_items(menu, spec.items, nullptr, on_item);
  tray->setContextMenu(menu);
  tray->setToolTip(q(spec.tooltip));
  QObject::connect(tray, &QSystemTrayIcon::activated, tray,
                   [on_icon](QSystemTrayIcon::ActivationReason reason) {
                     if (!on_icon) return;
                     TrayIconEvent e;
                     switch (reason) {
                       // A left click is reported as Click with button_up set.
                       case QSystemTrayIcon::Trigger:  // a left click, reported on release
                         e.kind = TrayIconEvent::Kind::Click;
                         e.button = TrayIconEvent::Button::Left;
                         e.button_up = true;
                         break;
                       case QSystemTrayIcon::MiddleClick:
                         e.kind = TrayIconEvent::Kind::Click;
                         e.button = TrayIconEvent::Button::Middle;
                         e.button_up = true;
                         break;
                       // A double click leaves button_up at its default.
                       case QSystemTrayIcon::DoubleClick:
                         e.kind = TrayIconEvent::Kind::DoubleClick;
                         e.button = TrayIconEvent::Button::Left;
                         break;
                       // Context and Unknown reasons send no event.
                       default:
                         return;  // the context menu opens by itself
                     }
                     on_icon(e);
                   });
  tray->show();
  return tray;
}

QIcon app_icon(const std::vector<unsigned char>& rgba) {
  // Only exactly 32 × 32 × 4 = 4096 bytes are used as pixels; any other size falls back to the
  // drawn icon.
  if (rgba.size() == 32u * 32u * 4u) {
    QImage image(rgba.data(), 32, 32, 32 * 4, QImage::Format_RGBA8888);
    // The QImage only wraps rgba's memory, so copy() takes the pixels before the vector can go
    // away.
    return QIcon(QPixmap::fromImage(image.copy()));
  }
  // The fallback is a blue square with a white ring and a white dot in the middle.
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(0x3b, 0x82, 0xf6));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawEllipse(QPointF(16, 16), 9, 9);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(16, 16), 2, 2);
  return QIcon(pixmap);
}

}  // namespace quorvel::shell
