#include "app/alarm/AlarmCare.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "app/alarm/AlarmSoundFiles.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/start/Modules.h"
#include "platform/AtomicFile.h"
#include "platform/Autostart.h"
#include "platform/LogCategories.h"
#include "platform/NotificationScheduler.h"
#include "platform/SleepWake.h"
#include "time/TimeOfDay.h"

namespace bedwise::app {
namespace {

// In the data directory once the start at login was turned on for the first confirmed alarm (or the
// person chose in Settings): never again by itself after that.
constexpr const char* kAutostartOffered = "autostart-offered";
// In the data directory: the path of the person's alarm sound file on this computer.
constexpr const char* kSoundFile = "alarm-sound-file";

bool hasWakeAlarm(const platform::NotificationScheduler& scheduler) {
  for (const auto& n : scheduler.scheduledLocalNotifications())
    if (!n.soundName.empty()) return true;
  return false;
}

void writeMarker(const QString& path) {
  QFile marker(path);
  if (!marker.open(QIODevice::WriteOnly)) qCWarning(lcAlarm).noquote() << "cannot write" << path;
}

std::int64_t epochSeconds(Date d) { return std::chrono::floor<std::chrono::seconds>(d.time_since_epoch()).count(); }

}  // namespace

AlarmCare::AlarmCare(Options options, platform::Clock& clock, platform::NotificationScheduler& scheduler,
                     NotificationPresenter& presenter, QObject* parent)
    : AlarmSituation(parent),
      options_(std::move(options)),
      clock_(clock),
      scheduler_(scheduler),
      presenter_(presenter) {
  connect(&presenter_, &NotificationPresenter::testEnded, this, &AlarmCare::changed);
}

AlarmCare::~AlarmCare() {
  if (recheck_) clock_.cancel(recheck_);
}

QString AlarmCare::cannotWakeText(Date alarm) {
  //: %1 is the alarm's time, "7:00 AM"
  return tr("Your %1 alarm can't ring while this computer sleeps. Keep it awake or plugged in with the lid open.")
      .arg(QString::fromStdString(timeofday::getDisplayStringFromTime(alarm)));
}

void AlarmCare::watch(const QDBusConnection& session, const QDBusConnection& system) {
  if (!wake_) {
    wake_ = new platform::WakeScheduler(session, this);
    connect(wake_, &platform::WakeScheduler::stateChanged, this, [this] {
      emit changed();
      follow();
    });
  }
  if (!sleep_) {
    sleep_ = new platform::SleepWatch(system, this);
    connect(sleep_, &platform::SleepWatch::aboutToSleep, this, &AlarmCare::beforeSleep);
    connect(sleep_, &platform::SleepWatch::woke, this, &AlarmCare::follow);
  }
  follow();
}

std::optional<Date> AlarmCare::nextWakeAlarm() const {
  std::optional<Date> next;
  for (const auto& n : scheduler_.scheduledLocalNotifications())
    if (!n.soundName.empty() && (!next || n.fireDate < *next)) next = n.fireDate;
  return next;
}

void AlarmCare::follow() {
  const Date now = clock_.now();
  if (wake_) {
    std::vector<std::int64_t> times;
    for (const auto& n : scheduler_.scheduledLocalNotifications())
      if (!n.soundName.empty()) times.push_back(epochSeconds(n.fireDate) - kWakeLeadSeconds);
    wake_->setWakeTimes(times, epochSeconds(now));
  }
  const std::optional<Date> next = nextWakeAlarm();
  if (recheck_) clock_.cancel(recheck_);
  recheck_ = 0;
  const bool soon = next && *next - now <= kWatchAhead;
  if (sleep_) sleep_->setHoldWanted(soon);
  // An alarm further off: looked at again when it comes within the day.
  if (next && !soon) {
    recheck_ = clock_.callLater(*next - now - kWatchAhead, [this] {
      recheck_ = 0;
      follow();
    });
  }
}

void AlarmCare::warnIfCannotWake(Date alarm) {
  // Said once per alarm, when the person sets it: not again at every change around it, nor for the
  // next one that comes up when the last has rung (said before the machine sleeps instead).
  if (warnedFor_ == alarm) return;
  const bool followsRungAlarm = warnedFor_ && *warnedFor_ <= clock_.now();
  warnedFor_ = alarm;
  if (followsRungAlarm) return;
  presenter_.showInformation(tr("Bedwise: the alarm needs this computer awake"), cannotWakeText(alarm));
}

void AlarmCare::beforeSleep() {
  const std::optional<Date> next = nextWakeAlarm();
  if (!next || *next - clock_.now() > kWatchAhead || wakesFromSleep() == Wake::Yes) return;
  presenter_.showInformation(tr("Bedwise: the alarm needs this computer awake"), cannotWakeText(*next));
}

QString AlarmCare::offeredMarker() const {
  return QDir(options_.dataDirectory).filePath(QLatin1String(kAutostartOffered));
}

void AlarmCare::alarmsChanged() {
  follow();
  // Said when an alarm is set; a power manager that comes or goes does not repeat it (the notice
  // before the machine sleeps still comes).
  const std::optional<Date> next = nextWakeAlarm();
  if (next && wakesFromSleep() == Wake::No) warnIfCannotWake(*next);
  if (options_.autostartEntry.isEmpty() || QFile::exists(offeredMarker()) || !hasWakeAlarm(scheduler_)) return;
  writeMarker(offeredMarker());
  if (runsAtLogin()) return;
  QString why;
  if (!setRunsAtLogin(true, &why)) {
    qCWarning(lcAlarm).noquote() << "cannot start at login:" << why;
    return;
  }
  presenter_.showInformation(
      tr("Bedwise starts at login"),
      tr("So that your alarm rings after a restart, Bedwise now starts in the background when you log in. "
         "To stop this, turn off “Ring alarms when Bedwise is closed” in Settings."));
  emit changed();
}

void AlarmCare::setSoundDeviceProbe(std::function<QString()> probe) { soundProbe_ = std::move(probe); }

screens::AlarmSituation::Wake AlarmCare::wakesFromSleep() const {
  if (!wake_) return Wake::Unknown;
  switch (wake_->state()) {
    case platform::WakeScheduler::State::Unknown: return Wake::Unknown;
    case platform::WakeScheduler::State::Available: return Wake::Yes;
    case platform::WakeScheduler::State::Missing: return Wake::No;
  }
  return Wake::Unknown;
}

QString AlarmCare::soundDevice() const {
  if (soundProbe_) return soundProbe_();
  return defaultAudioOutput();
}

bool AlarmCare::runsAtLogin() const {
  return !options_.autostartEntry.isEmpty() && platform::autostart::isOn(options_.autostartEntry);
}

bool AlarmCare::setRunsAtLogin(bool on, QString* error) {
  if (options_.autostartEntry.isEmpty()) {
    if (error) *error = tr("no place for an autostart entry");
    return false;
  }
  // The person chose: the first confirmed alarm no longer turns it on.
  if (!QFile::exists(offeredMarker())) writeMarker(offeredMarker());
  const bool done = on ? platform::autostart::turnOn(options_.autostartEntry, options_.program, {}, error)
                       : platform::autostart::turnOff(options_.autostartEntry, error);
  emit changed();
  return done;
}

void AlarmCare::testAlarm(int sound, int riseSeconds, const QString& soundFile) {
  presenter_.testAlarm({sound, riseSeconds, soundFile});
  emit changed();
}

bool AlarmCare::isTesting() const { return presenter_.isTesting(); }

QString AlarmCare::soundFileNote() const { return QDir(options_.dataDirectory).filePath(QLatin1String(kSoundFile)); }

QString AlarmCare::soundFile() const {
  QFile note(soundFileNote());
  if (!note.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(note.read(4096)).trimmed();
}

bool AlarmCare::setSoundFile(const QString& path, QString* error) {
  if (!isPlayableSoundFile(path, error)) return false;
  return platform::writeFileAtomically(soundFileNote(), path.toUtf8(), error);
}

}  // namespace bedwise::app
