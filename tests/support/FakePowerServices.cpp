#include "FakePowerServices.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>

#include <algorithm>

#include <poll.h>
#include <unistd.h>

namespace bedwise::testing {
namespace {

// Shared by both fakes and raised for each one built, so no two get the same connection name.
// connectToBus() given a name already in use would return that existing connection.
int connections = 0;

bool serve(const QString& connectionName, const QString& service, const QString& path, QObject* object) {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) return false;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address), connectionName);
  if (!bus.isConnected()) return false;
  // The object goes up before the name is claimed, so a client that sees the service appear can
  // call it at once.
  if (!bus.registerObject(path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
    return false;
  return bus.registerService(service);
}

void unserve(const QString& connectionName, const QString& service, const QString& path) {
  // Looks up the connection opened by serve() under this name. It opens nothing new.
  QDBusConnection bus(connectionName);
  bus.unregisterObject(path);
  bus.unregisterService(service);
  QDBusConnection::disconnectFromBus(connectionName);
}

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kPower = QStringLiteral("org.kde.Solid.PowerManagement");
const QString kPowerPath = QStringLiteral("/org/kde/Solid/PowerManagement");

}  // namespace

FakeLogind::FakeLogind() : connectionName_(QStringLiteral("fake-logind-%1").arg(++connections)) {}

FakeLogind::~FakeLogind() {
  unserve(connectionName_, kLogind, kLogindPath);
  for (const auto& i : inhibitors_) ::close(i.readEnd);
}

bool FakeLogind::start() { return serve(connectionName_, kLogind, kLogindPath, this); }

int FakeLogind::held() const {
  int count = 0;
  for (const auto& i : inhibitors_) {
    // The timeout of 0 makes this a glance, not a wait. A result of 0 means no event, so a write
    // end is still open and the inhibitor counts as held. A hang-up is reported even though only
    // POLLIN is asked for.
    pollfd p{i.readEnd, POLLIN, 0};
    // Hung up (or readable: end of file) once the last copy of the write end is closed.
    if (::poll(&p, 1, 0) == 0) ++count;
  }
  return count;
}

// Each call makes a pipe, keeps the read end in the record and hands the write end to the caller.
// The local write end has to be closed after the copy is made, or held() would count the inhibitor
// even after the client let go.
QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  inhibitors_.push_back({what, who, why, mode, ends[0]});
  QDBusUnixFileDescriptor handed(ends[1]);  // a copy of its own
  ::close(ends[1]);
  return handed;
}

FakePowerManager::FakePowerManager() : connectionName_(QStringLiteral("fake-power-manager-%1").arg(++connections)) {
  // Its slot takes an object path: the type must be known before the object is exported, in a
  // process where nothing else has asked for it yet.
  qRegisterMetaType<QDBusObjectPath>();
  (void)QDBusMetaType::typeToSignature(QMetaType::fromType<QDBusObjectPath>());
}

FakePowerManager::~FakePowerManager() { stop(); }

bool FakePowerManager::start() {
  started_ = serve(connectionName_, kPower, kPowerPath, this);
  return started_;
}

void FakePowerManager::stop() {
  // Lets the destructor follow a test's own stop() without taking the service down twice.
  if (!started_) return;
  started_ = false;
  unserve(connectionName_, kPower, kPowerPath);
}

std::vector<qulonglong> FakePowerManager::pending() const {
  std::vector<qulonglong> out;
  for (const auto& w : wakeups_)
    if (!w.cleared) out.push_back(w.at);
  std::sort(out.begin(), out.end());
  return out;
}

void FakePowerManager::wake(uint cookie) {
  for (auto& w : wakeups_) {
    if (w.cookie != cookie || w.cleared) continue;
    // Set before the call goes out, so pending() drops this wake-up and a second wake() with the
    // same cookie does nothing.
    w.cleared = true;
    QDBusMessage call = QDBusMessage::createMethodCall(w.service, w.path, QStringLiteral("org.kde.PowerManagement"),
                                                       QStringLiteral("wakeupCallback"));
    // Cast because a uint would travel as D-Bus type u, while the callback is sent a signed i.
    call << static_cast<int>(cookie);
    // Does not wait for the answer: a client living in this same thread could not reply while the
    // call blocked it.
    QDBusConnection(connectionName_).asyncCall(call);
  }
}

uint FakePowerManager::scheduleWakeup(const QString& service, const QDBusObjectPath& path, qulonglong timeout) {
  // Cookies count up from 1. Entries are marked when cleared, not erased, so after scheduling 1
  // and 2 and clearing 1, wakeups() still lists both and pending() gives only the time of 2.
  wakeups_.push_back({service, path.path(), timeout, nextCookie_, false});
  return nextCookie_++;
}

void FakePowerManager::clearWakeup(int cookie) {
  for (auto& w : wakeups_)
    if (static_cast<int>(w.cookie) == cookie) w.cleared = true;
}

}  // namespace bedwise::testing
