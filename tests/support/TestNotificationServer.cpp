/*
 * Plays the desktop's notification service on the session bus, keeping what clients send for the
 * test to inspect. Calls arrive through the event loop as slots, which append to the notification
 * and closed lists. In the other direction, the test's pressAction() and a client's
 * CloseNotification() send signals back over the bus.
 */
#include "TestNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

namespace bedwise::testing {

namespace {
// Gives each instance its own connection name, so one server's teardown does not disconnect
// another's.
int connections = 0;
}

TestNotificationServer::TestNotificationServer(QStringList capabilities)
    : capabilities_(std::move(capabilities)),
      connectionName_(QStringLiteral("test-notification-server-%1").arg(++connections)) {}

TestNotificationServer::~TestNotificationServer() {
  QDBusConnection bus(connectionName_);
  bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  QDBusConnection::disconnectFromBus(connectionName_);
}

bool TestNotificationServer::start() {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) return false;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address), connectionName_);
  if (!bus.isConnected()) return false;
  // The signals go out on this connection; the slots answer the method calls.
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
    return false;
  return bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

QVariantMap TestNotificationServer::actionLabels(const Notification& n) {
  QVariantMap labels;
  // Steps over key and label pairs; a last key with no label is left out, so {"stop", "Stop", "x"}
  // gives only "stop".
  for (int i = 0; i + 1 < n.actions.size(); i += 2) labels.insert(n.actions[i], n.actions[i + 1]);
  return labels;
}

void TestNotificationServer::pressAction(uint id, const QString& key) { emit ActionInvoked(id, key); }

uint TestNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout) {
  Notification n;
  // Ids start at 1 because a replacesId of 0 means a new notification. A replacement keeps its id
  // but is appended as another record: a new one, a replacement of 1 and another new one give ids
  // 1, 1, 2.
  n.id = replacesId != 0 ? replacesId : nextId_++;
  n.appName = appName;
  n.icon = appIcon;
  n.summary = summary;
  n.body = body;
  n.actions = actions;
  n.hints = hints;
  n.expireTimeout = expireTimeout;
  notifications_.push_back(n);
  // Emitted once the record is stored, so a directly connected slot finds it last in the list,
  // though the caller has not received its id yet.
  emit notified();
  return n.id;
}

void TestNotificationServer::CloseNotification(uint id) {
  closed_.push_back(id);
  // In the notification specification, reason 3 stands for a close requested through this call.
  emit NotificationClosed(id, 3);
}

QStringList TestNotificationServer::GetCapabilities() { return capabilities_; }

// Qt D-Bus sends the non-const reference parameters as further output values after the returned
// name, so the reply carries four strings.
QString TestNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
  vendor = QStringLiteral("Bedwise tests");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("test-notification-server");
}

}  // namespace bedwise::testing
