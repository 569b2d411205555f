#pragma once
// One Bedwise per data directory. The first start locks a file in the data directory (flock) and
// listens on a Unix socket beside it (plain AF_UNIX: Qt Network would load nine more libraries at
// every start); a later start on the same directory finds the lock taken, asks the running one over
// the socket to show its window (or to quit), and ends. The lock alone
// keeps a second process from touching the data, even where the socket cannot be reached. The
// running one also takes the name org.bedwise.Bedwise on the session bus, when it is free, with the
// org.freedesktop.Application interface, so the desktop can raise it the same way.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace bedwise::app {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kBusName = "org.bedwise.Bedwise";
  static constexpr const char* kObjectPath = "/org/bedwise/Bedwise";

  explicit SingleInstance(QString dataDirectory, QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Claim { Owner, AlreadyRunning, Failed };
  // Takes the data directory's lock. Failed (with a reason) when the lock file cannot be made.
  Claim claim(QString* error);

  // The owner starts answering later starts; call with an event loop.
  void listen();
  // The owner that listens also takes its name on the session bus, when there is one. Connecting
  // to the bus and taking the name are round trips: call once the window's first frame is up.
  void takeBusName();

  // From a later start, before any QCoreApplication: asks the running Bedwise to "show" its window or
  // to "quit". True when it answered "ok" within the time (all of it: connecting, asking, the answer).
  static bool ask(const QString& dataDirectory, const QString& request, int timeoutMs);

  // Where the socket of the Bedwise on this data directory is.
  static QString socketPath(const QString& dataDirectory);

 signals:
  void showRequested();
  void quitRequested();

 private:
  class Connection;
  void acceptConnections();
  void handle(const QByteArray& request);

  QString dataDirectory_;
  int lockFd_ = -1;  // the open lock file while this process holds it
  bool owner_ = false;
  bool listened_ = false;
  bool namedOnBus_ = false;
  int listenFd_ = -1;  // the listening socket, when it could be made
  QByteArray listenPath_;
  QSocketNotifier* listener_ = nullptr;
  QList<Connection*> connections_;  // accepted, their request not read yet; oldest first
};

}  // namespace bedwise::app
