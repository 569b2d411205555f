/*
 * Decides between hiding and ending when the window closes or a quit is requested, by asking the
 * scheduler what is pending and the presenter whether something rings. The question before
 * quitting and the message on closing both name the notification picked by one shared helper. Once
 * quitting is decided, a flag lets later closes go through. The closing message is remembered by a
 * marker file, so it stays told across restarts.
 */
#include "app/alarm/QuitPolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

#include "app/alarm/NotificationPresenter.h"
#include "platform/Alert.h"
#include "platform/ClockText.h"
#include "platform/NotificationScheduler.h"

namespace bedwise::app {
namespace {

// In the data directory once the person has been told that closing the window leaves Bedwise running.
constexpr const char* kToldKeepsRunning = "told-keeps-running";

// The next pending wake alarm, or else the next pending notification; none when nothing is pending.
std::optional<platform::LocalNotification> nextToRing(const platform::NotificationScheduler& scheduler) {
  const auto pending = scheduler.scheduledLocalNotifications();
  // An entry with a sound wins over earlier ones without: for a soundless 22:30 followed by a
  // 07:00 with a sound, 07:00 is returned. The scheduler's order is kept, so the first match is
  // the next to ring only if that order is by time.
  for (const auto& n : pending)
    if (!n.soundName.empty()) return n;
  if (pending.empty()) return std::nullopt;
  return pending.front();
}

QString ringsAt(const platform::LocalNotification& n) { return platform::clocktext::timeOfDay(n.fireDate); }

}  // namespace

QuitPolicy::QuitPolicy(QString dataDirectory, bool background, platform::NotificationScheduler& scheduler,
                       NotificationPresenter& presenter, QWidget& window, std::function<bool()> trayShown,
                       QObject* parent)
    : QObject(parent),
      dataDirectory_(std::move(dataDirectory)),
      background_(background),
      scheduler_(scheduler),
      presenter_(presenter),
      window_(window),
      trayShown_(std::move(trayShown)) {}

bool QuitPolicy::keepRunningOnClose() {
  if (quitting_) return false;
  const bool keep = background_ || presenter_.isRinging() || !scheduler_.scheduledLocalNotifications().empty();
  // Quitting waits for the event loop, so the close now being handled ends first; quit() closes
  // the windows itself and would otherwise run inside that close.
  if (!keep) QTimer::singleShot(0, this, &QuitPolicy::quit);
  return keep;
}

void QuitPolicy::quit() {
  // QCoreApplication::quit() first closes every window and gives up when one refuses; the main
  // window must not refuse (by hiding itself for the alarms pending) once quitting is decided.
  quitting_ = true;
  QCoreApplication::quit();
}

void QuitPolicy::requestQuit() {
  const auto next = nextToRing(scheduler_);
  if (!next && !presenter_.isRinging()) {
    quit();
    return;
  }
  presenter_.goToApp();
  // question_ turns null by itself when the box is deleted, so a second request while it is open
  // raises it instead of stacking another.
  if (question_) {
    question_->raise();
    return;
  }
  // Ringing is tested first: it can be the reason for asking while next is empty, and the other
  // two branches dereference next.
  const QString message = presenter_.isRinging() ? tr("The alarm is ringing. Quitting stops it.")
                          : next->soundName.empty()
                              ? tr("The reminder at %1 will not ring while Bedwise is not running.").arg(ringsAt(*next))
                              : tr("The alarm at %1 will not ring while Bedwise is not running.").arg(ringsAt(*next));
  question_ = platform::showAlert(
      &window_, tr("Quit Bedwise?"), message, tr("Keep Running"), tr("Quit"),
      [this](bool answered) {
        if (answered) quit();
      },
      /*answerIsDefault=*/false);
}

void QuitPolicy::tellKeepsRunning() {
  const QString told = QDir(dataDirectory_).filePath(QLatin1String(kToldKeepsRunning));
  if (QFile::exists(told)) return;
  // Only the marker's existence counts; nothing is written into it. If it cannot be created, the
  // message comes again next time.
  QFile marker(told);
  (void)marker.open(QIODevice::WriteOnly);
  const auto next = nextToRing(scheduler_);
  QString body = !next                     ? tr("Bedwise keeps running to ring your alarms.")
                 : next->soundName.empty() ? tr("Bedwise keeps running to ring the reminder at %1.").arg(ringsAt(*next))
                                           : tr("Bedwise keeps running to ring the alarm at %1.").arg(ringsAt(*next));
  body += QLatin1Char(' ');
  body +=
      trayShown_ && trayShown_()
          ? tr("To quit it, choose Quit Bedwise in its tray menu, press Ctrl+Q in its window, or run: bedwise --quit")
          : tr("To quit it, open Bedwise and press Ctrl+Q, or run: bedwise --quit");
  presenter_.showInformation(tr("Bedwise keeps running"), body);
}

}  // namespace bedwise::app
