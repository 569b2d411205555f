#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/LogCategories.h"

namespace bedwise::app {
namespace {

constexpr const char* kLockName = "bedwise.lock";
constexpr const char* kSocketName = "bedwise.socket";
// sun_path holds 108 bytes with its terminating zero.
constexpr int kLongestSocketPath = 100;
constexpr int kRequestLimit = 64;

// org.freedesktop.Application: what desktops use to activate a running program.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  explicit ApplicationAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

 public slots:
  void Activate(const QVariantMap&) { emit owner_->showRequested(); }
  void Open(const QStringList&, const QVariantMap&) { emit owner_->showRequested(); }
  void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
    if (name == QLatin1String("quit")) {
      emit owner_->quitRequested();
    } else {
      emit owner_->showRequested();
    }
  }

 private:
  SingleInstance* owner_;
};

}  // namespace

SingleInstance::SingleInstance(QString dataDirectory, QObject* parent)
    : QObject(parent), dataDirectory_(std::move(dataDirectory)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::socketPath(const QString& dataDirectory) {
  const QString beside = QDir(dataDirectory).filePath(QLatin1String(kSocketName));
  if (QFile::encodeName(beside).size() <= kLongestSocketPath) return beside;
  // A data directory too deep for a socket path: the user's runtime folder, named by the directory.
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  const QByteArray digest =
      QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(dataDirectory)), QCryptographicHash::Sha256).toHex();
  return QDir(runtime).filePath(QStringLiteral("bedwise-%1.socket").arg(QString::fromLatin1(digest.left(24))));
}

SingleInstance::Claim SingleInstance::claim(QString* error) {
  if (!QDir().mkpath(dataDirectory_)) {
    *error = QStringLiteral("cannot create the data directory %1").arg(dataDirectory_);
    return Claim::Failed;
  }
  // A lock the kernel holds for the open file and lets go of when the process ends, however it
  // ends: a killed Bedwise leaves nothing stale behind, and taking it writes nothing to the disk.
  const QByteArray path = QFile::encodeName(QDir(dataDirectory_).filePath(QLatin1String(kLockName)));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = QStringLiteral("cannot lock the data directory %1: %2")
                 .arg(dataDirectory_, QString::fromLocal8Bit(std::strerror(errno)));
    return Claim::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    owner_ = true;
    return Claim::Owner;
  }
  const int why = errno;
  ::close(fd);
  if (why == EWOULDBLOCK) return Claim::AlreadyRunning;
  *error = QStringLiteral("cannot lock the data directory %1: %2")
               .arg(dataDirectory_, QString::fromLocal8Bit(std::strerror(why)));
  return Claim::Failed;
}

void SingleInstance::listen() {
  if (!owner_ || server_) return;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = socketPath(dataDirectory_);
  // We hold the lock: a socket file there is one a killed Bedwise left.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    qCWarning(lcInstance, "later starts cannot reach this one (%s: %s)", qPrintable(path),
              qPrintable(server_->errorString()));
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kRequestLimit) socket->abort();
          return;
        }
        const QByteArray request = socket->readLine(kRequestLimit).trimmed();
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        handle(request);
      });
    }
  });

  // The bus once the event loop runs: connecting to it and taking the name are round trips the
  // first frame does not need.
  QTimer::singleShot(0, this, [this] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    new ApplicationAdaptor(this);
    // The name is for the desktop; a Bedwise on another data directory may hold it already.
    if (bus.registerObject(QLatin1String(kObjectPath), this))
      bus.interface()->registerService(QLatin1String(kBusName), QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  });
}

void SingleInstance::handle(const QByteArray& request) {
  if (request == "quit") {
    emit quitRequested();
  } else if (request == "show") {
    emit showRequested();
  }
}

bool SingleInstance::ask(const QString& dataDirectory, const QString& request, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath(dataDirectory));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(request.toLatin1() + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}

}  // namespace bedwise::app

#include "SingleInstance.moc"
