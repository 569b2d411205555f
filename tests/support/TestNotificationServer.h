#pragma once
// A desktop notification server for tests: takes org.freedesktop.Notifications on the session bus
// over its own connection, records every Notify and CloseNotification, answers GetCapabilities
// with the capabilities it was given, and emits ActionInvoked when the test presses an action.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace bedwise::testing {

class TestNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notification {
    uint id = 0;
    QString appName, icon, summary, body;
    QStringList actions;  // key, label, key, label, ...
    QVariantMap hints;
    int expireTimeout = -1;
  };

  explicit TestNotificationServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")});
  ~TestNotificationServer() override;

  // Registers the name; false when the bus cannot be reached or the name is taken.
  bool start();

  const std::vector<Notification>& notifications() const { return notifications_; }
  const std::vector<uint>& closed() const { return closed_; }
  // The labels of a notification's actions by key, e.g. {"stop": "Stop"}.
  static QVariantMap actionLabels(const Notification& n);
  // The person pressed the action `key` of notification `id`.
  void pressAction(uint id, const QString& key);

 public slots:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
  void CloseNotification(uint id);
  QStringList GetCapabilities();
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 signals:
  void ActionInvoked(uint id, const QString& actionKey);
  void NotificationClosed(uint id, uint reason);
  void notified();

 private:
  QStringList capabilities_;
  QString connectionName_;
  std::vector<Notification> notifications_;
  std::vector<uint> closed_;
  uint nextId_ = 1;
};

}  // namespace bedwise::testing
