/*
 * Puts an icon in the desktop's tray and turns clicks and menu choices into signals or a skipped
 * alarm. Showing and quitting are left to whoever connects to the signals, while the skip goes
 * straight to the home screen, fetched through home_ at that moment.
 */
#include "app/tray/Tray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <utility>

#include "platform/ClockText.h"
#include "screens/DayNames.h"
#include "screens/home/ViewController.h"

namespace bedwise::app {

Tray* Tray::create(QWidget& window, HomeScreen home, QObject* parent) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  return new Tray(window, std::move(home), parent);
}

Tray::Tray(QWidget& window, HomeScreen home, QObject* parent)
    : QObject(parent), home_(std::move(home)), icon_(new QSystemTrayIcon(QApplication::windowIcon(), this)) {
  icon_->setToolTip(QStringLiteral("Bedwise"));
  // setContextMenu does not take ownership of the menu, so it needs a parent here.
  auto* menu = new QMenu(&window);
  QAction* show = menu->addAction(tr("Show Bedwise"));
  connect(show, &QAction::triggered, this, &Tray::showRequested);
  QAction* skip = menu->addAction(tr("Skip the next alarm"));
  connect(skip, &QAction::triggered, this, [this] {
    if (auto* home = home_()) home->skipNextAlarm();
  });
  // Says which alarm it skips, as the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [this, skip] {
    // With no home screen or no alarm to skip, the entry is greyed out and gets its plain text
    // back, which clears a day and time left from an earlier opening.
    auto* home = home_();
    const auto wake = home ? home->nextAlarmToSkip() : std::nullopt;
    skip->setEnabled(wake.has_value());
    skip->setText(
        wake
            ? tr("Skip the next alarm (%1 %2)").arg(screens::shortDayName(*wake), platform::clocktext::timeOfDay(*wake))
            : tr("Skip the next alarm"));
  });
  menu->addSeparator();
  QAction* quit = menu->addAction(tr("Quit Bedwise"));
  connect(quit, &QAction::triggered, this, &Tray::quitRequested);
  icon_->setContextMenu(menu);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A right click arrives as Context and is left to the menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit showRequested();
  });
  icon_->show();
}

QSystemTrayIcon* Tray::icon() const { return icon_; }

// The QPointer turns null if the icon is destroyed first.
bool Tray::isVisible() const { return icon_ && icon_->isVisible(); }

}  // namespace bedwise::app
