#include "app/start/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/LogCategories.h"
#include "platform/SessionBus.h"

namespace bedwise::app {
namespace {

constexpr const char* kLockName = "bedwise.lock";
constexpr const char* kSocketName = "bedwise.socket";
// sun_path holds 108 bytes with its terminating zero.
constexpr int kLongestSocketPath = 100;
// A request is one line of at most this many bytes, its newline included, sent within the time.
constexpr int kRequestLimit = 64;
constexpr int kRequestTimeMs = 2000;
// Connections waiting for their request at once; one more drops the oldest, so a stuck or hostile
// client holds a few descriptors for a moment at most and never keeps a later start unanswered.
constexpr int kMostConnections = 8;
constexpr int kBacklog = 16;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool addressOf(const QByteArray& path, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// A listening, non-blocking socket at the path that only this user can connect to; -1 and the
// reason when it cannot be made.
int listenAt(const QByteArray& path, QString* error) {
  sockaddr_un address;
  if (!addressOf(path, &address)) {
    *error = QStringLiteral("the path is too long for a socket");
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = errnoText(errno);
    return -1;
  }
  // Connecting takes write access to the socket file, which bind makes with the socket's own mode
  // (less the umask): owner only from the start, with no moment open to others and without
  // touching the process's umask.
  // We hold the lock: a socket file there is one a killed Bedwise left.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || (::unlink(path.constData()) != 0 && errno != ENOENT) ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    *error = errnoText(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll().
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits for the events on the socket until the deadline; false on time-out or an error.
bool waitOn(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, msLeft(deadline));
    if (n > 0) return true;  // readiness, or an error or hang-up the next call reports
    if (n == 0 || errno != EINTR) return false;
  }
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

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

// One accepted connection until its request line is read, it sends too much, ends or takes too long.
// A whole line is answered "ok" and handed on; the connection is closed in every case.
class SingleInstance::Connection : public QObject {
 public:
  using Done = std::function<void(Connection*, const QByteArray& request)>;

  Connection(int fd, Done done, QObject* parent)
      : QObject(parent),
        fd_(fd),
        done_(std::move(done)),
        notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &Connection::readSome);
    QTimer::singleShot(kRequestTimeMs, this, [this] { end({}); });
  }
  ~Connection() override { closeSocket(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Closes the connection (unanswered unless the request was read), then hands the request on.
  void end(const QByteArray& request) {
    if (fd_ < 0) return;
    closeSocket();
    deleteLater();
    done_(this, request);
  }

 private:
  void readSome() {
    char chunk[kRequestLimit];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, static_cast<size_t>(kRequestLimit - received_.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {  // the asker left, or the connection failed
        end({});
        return;
      }
      received_.append(chunk, n);
      const qsizetype newline = received_.indexOf('\n');
      if (newline >= 0) {
        // A few bytes into an empty socket buffer: they fit, and the asker reads them after the close.
        [[maybe_unused]] const ssize_t sent = ::send(fd_, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
        end(received_.left(newline).trimmed());
        return;
      }
      if (received_.size() >= kRequestLimit) {
        end({});
        return;
      }
    }
  }

  void closeSocket() {
    if (fd_ < 0) return;
    notifier_->setEnabled(false);  // before the descriptor goes, or the event loop polls a closed one
    ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  Done done_;
  QSocketNotifier* notifier_;
  QByteArray received_;
};

SingleInstance::~SingleInstance() {
  // The connections still open close as children; their askers see the close.
  if (listenFd_ >= 0) {
    listener_->setEnabled(false);
    ::close(listenFd_);
    // Only while the lock is still held: the file is this process's and no later owner's.
    ::unlink(listenPath_.constData());
  }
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
  if (!owner_ || listened_) return;
  listened_ = true;
  const QString path = socketPath(dataDirectory_);
  listenPath_ = QFile::encodeName(path);
  QString problem;
  listenFd_ = listenAt(listenPath_, &problem);
  if (listenFd_ < 0) {
    qCWarning(lcInstance, "later starts cannot reach this one (%s: %s)", qPrintable(path), qPrintable(problem));
  } else {
    listener_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
  }
}

void SingleInstance::takeBusName() {
  if (!listened_ || namedOnBus_ || !platform::sessionBusMayExist()) return;
  namedOnBus_ = true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  new ApplicationAdaptor(this);
  // The name is for the desktop; a Bedwise on another data directory may hold it already.
  if (bus.registerObject(QLatin1String(kObjectPath), this))
    bus.interface()->registerService(QLatin1String(kBusName), QDBusConnectionInterface::DontQueueService,
                                     QDBusConnectionInterface::DontAllowReplacement);
}

void SingleInstance::acceptConnections() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors, say: the connection stays queued; try again in a while rather than spin.
      qCWarning(lcInstance, "cannot take a later start's request: %s", std::strerror(errno));
      listener_->setEnabled(false);
      QTimer::singleShot(kRequestTimeMs, listener_, [n = listener_] { n->setEnabled(true); });
      return;
    }
    if (connections_.size() >= kMostConnections) connections_.first()->end({});
    connections_.append(new Connection(
        fd,
        [this](Connection* done, const QByteArray& request) {
          connections_.removeOne(done);
          handle(request);
        },
        this));
  }
}

void SingleInstance::handle(const QByteArray& request) {
  if (request == "quit") {
    emit quitRequested();
  } else if (request == "show") {
    emit showRequested();
  }
}

bool SingleInstance::ask(const QString& dataDirectory, const QString& request, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  sockaddr_un address;
  if (!addressOf(QFile::encodeName(socketPath(dataDirectory)), &address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const FdCloser closer(fd);

  // A Unix socket connects at once or not at all; EAGAIN is a full backlog, worth another try.
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EISCONN) break;
    if (errno != EINTR && errno != EAGAIN) return false;
    if (errno == EAGAIN) {
      if (msLeft(deadline) == 0) return false;
      ::poll(nullptr, 0, std::min(10, msLeft(deadline)));
    }
  }

  const QByteArray line = request.toLatin1() + '\n';
  for (qsizetype written = 0; written < line.size();) {
    const ssize_t n = ::send(fd, line.constData() + written, static_cast<size_t>(line.size() - written), MSG_NOSIGNAL);
    if (n >= 0) {
      written += n;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitOn(fd, POLLOUT, deadline)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }

  QByteArray answer;
  while (!answer.contains('\n')) {
    char chunk[16];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      answer.append(chunk, n);
      if (answer.size() > kRequestLimit) return false;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitOn(fd, POLLIN, deadline)) return false;
    } else if (n == 0 || errno != EINTR) {
      return false;  // closed without an answer, or failed
    }
  }
  return answer.left(answer.indexOf('\n')).trimmed() == "ok";
}

}  // namespace bedwise::app

#include "SingleInstance.moc"
