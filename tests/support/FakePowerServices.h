#pragma once
// Stand-ins for the desktop's power services on a test bus, each on a connection of its own:
//   FakeLogind        org.freedesktop.login1: hands out sleep inhibitors (pipes whose far end it
//                     keeps, so it sees when one is let go) and sends PrepareForSleep
//   FakePowerManager  org.kde.Solid.PowerManagement: records scheduleWakeup / clearWakeup and can
//                     call the client back as after waking the machine
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <vector>

namespace bedwise::testing {

class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  struct Inhibitor {
    QString what, who, why, mode;
    int readEnd = -1;  // hangs up once every copy of the handed-out end is closed
  };
  FakeLogind();
  ~FakeLogind() override;
  bool start();

  const std::vector<Inhibitor>& inhibitors() const { return inhibitors_; }
  // Inhibitors handed out and not let go yet.
  int held() const;
  void prepareForSleep(bool start) { emit PrepareForSleep(start); }

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

 signals:
  void PrepareForSleep(bool start);

 private:
  QString connectionName_;
  std::vector<Inhibitor> inhibitors_;
};

class FakePowerManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.Solid.PowerManagement")

 public:
  struct Wakeup {
    QString service;
    QString path;
    qulonglong at = 0;
    uint cookie = 0;
    bool cleared = false;
  };
  FakePowerManager();
  ~FakePowerManager() override;
  bool start();
  void stop();

  const std::vector<Wakeup>& wakeups() const { return wakeups_; }
  // The instants of the wake-ups scheduled and not cleared, earliest first.
  std::vector<qulonglong> pending() const;
  // Wakes "the machine" for the wake-up with this cookie: calls its client back.
  void wake(uint cookie);

 public slots:
  uint scheduleWakeup(const QString& service, const QDBusObjectPath& path, qulonglong timeout);
  void clearWakeup(int cookie);

 private:
  QString connectionName_;
  std::vector<Wakeup> wakeups_;
  uint nextCookie_ = 1;
  bool started_ = false;
};

}  // namespace bedwise::testing
