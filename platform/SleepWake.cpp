/*
 * Follows the machine's sleep over D-Bus and keeps wake-ups booked with the desktop's power
 * manager. One half takes a delay inhibitor from logind while it is wanted, announces a coming
 * sleep, lets the inhibitor go shortly after and takes it again on waking. The other half keeps a
 * set of wanted instants and brings the power manager's bookings in line with it when the set
 * changes or the service is found. Answers arrive later through watchers, so the handlers for the
 * inhibitor and the wake-ups look again at what changed while the call was out.
 */
#include "platform/SleepWake.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

#include "platform/LogCategories.h"

namespace bedwise::platform {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

const QString kPowerManager = QStringLiteral("org.kde.Solid.PowerManagement");
const QString kPowerManagerPath = QStringLiteral("/org/kde/Solid/PowerManagement");

}  // namespace

// ---------------------------------------------------------------------------------------------
// SleepWatch

SleepWatch::SleepWatch(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  if (bus_.isConnected())
    bus_.connect(kLogind, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                 SLOT(prepareForSleep(bool)));
}

SleepWatch::~SleepWatch() = default;

void SleepWatch::setHoldWanted(bool wanted) {
  wanted_ = wanted;
  // While the machine is going to sleep the wish is only recorded; prepareForSleep(false) acts on
  // it after waking.
  if (wanted_ && !sleeping_) {
    take();
  } else if (!wanted_) {
    release();
  }
}

void SleepWatch::take() {
  // One request at a time: a second one sent before the first is answered would bring a second
  // descriptor, and with it a second hold on the sleep.
  if (taking_ || holdsInhibitor() || !bus_.isConnected()) return;
  taking_ = true;
  QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QStringLiteral("Bedwise")
       << QStringLiteral("Telling whether the alarm can ring while the computer sleeps") << QStringLiteral("delay");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    taking_ = false;
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError()) {
      if (!toldNoInhibitor_) qCInfo(lcAlarm).noquote() << "no sleep inhibitor:" << reply.error().message();
      toldNoInhibitor_ = true;
      return;
    }
    // No longer wanted meanwhile, or the machine went to sleep: let go at once.
    if (!wanted_ || sleeping_) return;
    // The inhibitor lasts as long as its descriptor is open, so it is kept in the member; on the
    // early return above it closes with the reply.
    inhibitor_ = reply.value();
    emit inhibitorChanged(true);
  });
}

void SleepWatch::release() {
  if (!holdsInhibitor()) return;
  inhibitor_ = QDBusUnixFileDescriptor();  // closes the descriptor: logind lets the sleep go on
  emit inhibitorChanged(false);
}

void SleepWatch::prepareForSleep(bool start) {
  if (start) {
    sleeping_ = true;
    emit aboutToSleep();
    // The inhibitor stays a little longer for what aboutToSleep() sets off; if the machine is
    // awake again when the timer fires, it is kept.
    QTimer::singleShot(kNoticeTimeMs, this, [this] {
      if (sleeping_) release();
    });
    return;
  }
  sleeping_ = false;
  emit woke();
  // The hold was normally given up for the sleep, so it is taken anew; if it is still there,
  // take() does nothing.
  if (wanted_) take();
}

// ---------------------------------------------------------------------------------------------
// WakeScheduler

WakeScheduler::WakeScheduler(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  if (!bus_.isConnected()) {
    state_ = State::Missing;
    return;
  }
  // Registered before any wake-up is asked for, since each scheduleWakeup call names this path for
  // the call back.
  bus_.registerObject(QLatin1String(kCallbackPath), QStringLiteral("org.kde.PowerManagement"), this,
                      QDBusConnection::ExportScriptableSlots);
  auto* services = new QDBusServiceWatcher(
      kPowerManager, bus_, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(services, &QDBusServiceWatcher::serviceRegistered, this, &WakeScheduler::check);
  connect(services, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    // The cookies mean nothing once the service that gave them is gone, and the new generation
    // makes answers still on their way be ignored. wanted_ stays, so that check() can book
    // everything again when the service returns.
    ++generation_;
    cookies_.clear();
    asking_.clear();
    setState(State::Missing);
  });
  check();
}

WakeScheduler::~WakeScheduler() {
  if (bus_.isConnected()) bus_.unregisterObject(QLatin1String(kCallbackPath));
}

void WakeScheduler::check() {
  // Present, and with the wake-up scheduling (an older or another power manager may lack it).
  QDBusMessage call = QDBusMessage::createMethodCall(kPowerManager, kPowerManagerPath,
                                                     QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                     QStringLiteral("Introspect"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    QDBusPendingReply<QString> reply = *watcher;
    const bool offers = !reply.isError() && reply.value().contains(QLatin1String("scheduleWakeup"));
    setState(offers ? State::Available : State::Missing);
    if (offers) sync();
  });
}

void WakeScheduler::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged();
}

void WakeScheduler::setWakeTimes(const std::vector<std::int64_t>& seconds, std::int64_t now) {
  wanted_.clear();
  for (const std::int64_t t : seconds)
    if (t > now) wanted_.insert(t);
  sync();
}

std::vector<std::int64_t> WakeScheduler::scheduled() const {
  std::vector<std::int64_t> out;
  for (const auto& [t, cookie] : cookies_) out.push_back(t);
  return out;
}

void WakeScheduler::sync() {
  // Until check() has found the service, wanted_ just waits; check() calls here again once it has.
  if (state_ != State::Available) return;
  // With 100 and 200 booked and 200 and 300 wanted, this loop clears 100 and keeps 200, and the
  // next one asks for 300.
  for (auto it = cookies_.begin(); it != cookies_.end();) {
    if (wanted_.contains(it->first)) {
      ++it;
      continue;
    }
    QDBusMessage clear =
        QDBusMessage::createMethodCall(kPowerManager, kPowerManagerPath, kPowerManager, QStringLiteral("clearWakeup"));
    clear << static_cast<int>(it->second);
    bus_.asyncCall(clear);
    it = cookies_.erase(it);
  }
  for (const std::int64_t t : std::as_const(wanted_)) {
    if (cookies_.count(t) != 0 || asking_.contains(t)) continue;
    asking_.insert(t);
    QDBusMessage call = QDBusMessage::createMethodCall(kPowerManager, kPowerManagerPath, kPowerManager,
                                                       QStringLiteral("scheduleWakeup"));
    call << bus_.baseService() << QVariant::fromValue(QDBusObjectPath(QLatin1String(kCallbackPath)))
         << static_cast<qulonglong>(t);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, t, generation = generation_] {
      watcher->deleteLater();
      if (generation != generation_) return;
      // Taken out even when the call failed, so that a later sync() can ask for this instant
      // again.
      asking_.remove(t);
      QDBusPendingReply<uint> reply = *watcher;
      if (reply.isError()) {
        qCWarning(lcAlarm).noquote() << "the power manager did not schedule a wake-up:" << reply.error().message();
        return;
      }
      cookies_[t] = reply.value();
      // Given up while the answer was on its way.
      if (!wanted_.contains(t)) sync();
    });
  }
}

void WakeScheduler::wakeupCallback(int cookie) {
  for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
    if (static_cast<int>(it->second) == cookie) {
      // Dropped from wanted_ as well, or the next sync() would find it without a cookie and book
      // the used wake-up again.
      wanted_.remove(it->first);
      cookies_.erase(it);
      return;
    }
  }
}

}  // namespace bedwise::platform
