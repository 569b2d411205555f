/*
 * Plays a list of delayed actions against the live window and writes pictures of it to a
 * directory. The constructor only fills the list, chosen by the tour's name; start() makes the
 * directory and hands over to step(), which runs one entry per timer and quits the application
 * once the list is used up. Pictures go through save(), which grabs the window and can draw the
 * open alert into it.
 */
#include "app/tour/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "app/Shell.h"
#include "app/start/AppDelegate.h"
#include "app/window/MainWindow.h"
#include "platform/LogCategories.h"

namespace bedwise::app {
namespace {
// Long enough for the bed graphic's animation (at most 3.75 s) to come to rest.
constexpr int kSettleHomeMs = 4200;
constexpr int kSettleMs = 500;
}  // namespace

ScreenshotTour::ScreenshotTour(Shell& shell, QString directory, const QString& tour, QObject* parent)
    : QObject(parent), shell_(shell), directory_(std::move(directory)) {
  MainWindow* w = shell_.window();
  if (tour.startsWith(QLatin1String("home:"))) {
    // Drops the five characters of the prefix: "home:sleep.png" saves sleep.png.
    const QString file = tour.mid(5);
    steps_.push_back({kSettleHomeMs, [this, file] { save(file); }});
  } else if (tour.startsWith(QLatin1String("history:"))) {
    const QString file = tour.mid(8);
    steps_.push_back({kSettleHomeMs, [w] { w->showTab(MainWindow::History); }});
    steps_.push_back({kSettleMs, [this, file] { save(file); }});
  } else {
    // Any other text, empty included, takes the full walk. A change of screen has delay 0 and the
    // wait sits on the save after it, so a screen added here needs its own wait before its
    // picture.
    steps_.push_back({kSettleHomeMs, [this] { save(QStringLiteral("home.png")); }});
    steps_.push_back({0, [w] { w->showTab(MainWindow::Week); }});
    steps_.push_back({kSettleMs, [this] { save(QStringLiteral("week.png")); }});
    steps_.push_back({0, [w] { w->openNightEditor(); }});
    steps_.push_back({kSettleMs, [this] { save(QStringLiteral("night-editor.png")); }});
    steps_.push_back({0, [w] { w->showTab(MainWindow::Goals); }});
    steps_.push_back({kSettleMs, [this] { save(QStringLiteral("goals.png")); }});
    steps_.push_back({0, [w] { w->showTab(MainWindow::Learn); }});
    steps_.push_back({kSettleMs, [this] { save(QStringLiteral("learn.png")); }});
    steps_.push_back({0, [w] { w->showTab(MainWindow::Settings); }});
    steps_.push_back({kSettleMs, [this] { save(QStringLiteral("settings.png")); }});
    steps_.push_back({0, [this, w] {
                        w->showTab(MainWindow::Home);
                        platform::LocalNotification wake;
                        wake.alertBody = "Wake Up Time!";
                        wake.alertAction = "Go To App";
                        shell_.delegate()->didReceiveLocalNotification(wake, true);
                      }});
    // Waits 1000 ms; if no alert is up by then, save() writes the plain window under this name.
    steps_.push_back({kSettleMs * 2, [this] { save(QStringLiteral("alert.png"), true); }});
    steps_.push_back({0, [this] {
                        if (auto* alert = shell_.delegate()->visibleAlert()) alert->close();
                      }});
  }
}

void ScreenshotTour::start() {
  QDir().mkpath(directory_);
  step();
}

void ScreenshotTour::step() {
  if (next_ >= steps_.size()) {
    QApplication::quit();
    return;
  }
  // next_ moves on before the timer is set, and the following step is scheduled only after this
  // action returns, so the delays add up. The tour is the timer's context: once it is destroyed, a
  // pending step no longer runs.
  const auto& [delay, action] = steps_[next_++];
  QTimer::singleShot(delay, this, [this, action = action] {
    action();
    step();
  });
}

void ScreenshotTour::save(const QString& file, bool withAlert) {
  MainWindow* w = shell_.window();
  QPixmap shot = w->grab();
  // The alert is a window of its own: drawn over the main window as the person sees it, dimmed
  // behind, whatever the window manager (or none under Xvfb) does with its position.
  if (QMessageBox* alert = withAlert ? shell_.delegate()->visibleAlert() : nullptr) {
    const QPixmap box = alert->grab();
    QPainter p(&shot);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter works in device-independent units: at a pixel ratio of 2, a grab 800 pixels wide
    // counts as 400 here.
    const QSize area = shot.deviceIndependentSize().toSize();
    p.fillRect(QRect(QPoint(0, 0), area), QColor(0, 0, 0, 110));
    // The window manager's title bar, which grab() leaves out, drawn above the box.
    const QSize size = box.deviceIndependentSize().toSize();
    const int titleHeight = 30;
    // Centres box and title bar together. In an area of 400 x 800, a box of 300 x 150 lands at x =
    // 50, y = (800 - 150 + 30) / 2 = 340; the title bar starts at 310, leaving 310 above and
    // below.
    const QPoint at((area.width() - size.width()) / 2, (area.height() - size.height() + titleHeight) / 2);
    const QRect frame(at.x() - 1, at.y() - titleHeight, size.width() + 2, size.height() + titleHeight + 1);
    p.setPen(QColor(0x3d, 0x54, 0x99));
    p.setBrush(QColor(0x1b, 0x2d, 0x5e));
    p.drawRect(frame);
    p.setPen(QColor(0xe6, 0xec, 0xff));
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(frame.x(), frame.y(), frame.width(), titleHeight), Qt::AlignCenter, alert->windowTitle());
    p.drawPixmap(at, box);
  }
  const QString path = QDir(directory_).filePath(file);
  // A failed save is logged and the tour goes on.
  if (!shot.save(path, "PNG")) qCWarning(lcUi).noquote() << "cannot save" << path;
}

void startScreenshotTourIfAsked(Shell& shell, QObject* parent) {
  const QString shots = qEnvironmentVariable("BEDWISE_SCREENSHOT_DIR");
  if (shots.isEmpty()) return;
  auto* tour = new ScreenshotTour(shell, shots, qEnvironmentVariable("BEDWISE_SCREENSHOT_TOUR"), parent);
  // Once the window is built (behind a launch frame, a moment after the start).
  QObject::connect(&shell, &Shell::startupFinished, tour, &ScreenshotTour::start);
}

}  // namespace bedwise::app
