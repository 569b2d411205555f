#pragma once
// The tray icon, where the desktop has a tray: a click shows the window; its menu shows the
// window, skips the next alarm (naming it as the menu opens) and quits.
#include <QObject>
#include <QPointer>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace bedwise::screens {
class ViewController;
}

namespace bedwise::app {

class Tray : public QObject {
  Q_OBJECT

 public:
  // The home screen the menu's skip acts on, asked each time (it is replaced with the record).
  using HomeScreen = std::function<screens::ViewController*()>;

  // Nothing when the desktop has no tray. The menu is the window's child, the icon `parent`'s.
  static Tray* create(QWidget& window, HomeScreen home, QObject* parent);

  QSystemTrayIcon* icon() const;
  bool isVisible() const;

 signals:
  void showRequested();
  void quitRequested();

 private:
  Tray(QWidget& window, HomeScreen home, QObject* parent);

  HomeScreen home_;
  QPointer<QSystemTrayIcon> icon_;
};

}  // namespace bedwise::app
