/*
 * Makes a small file under a name that two processes may want at once, and settles for the
 * existing file when the name is taken. createOrRead looks for the name first, then fills a
 * uniquely named temporary file and hard-links it to the target. Where the file system refuses
 * links, it opens the target exclusively instead. Finding the name taken leads to
 * readSmallOwnFile, which limits the size.
 */
#include "platform/CreateOnce.h"

#include "files/PrivateFiles.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bedwise::platform {
namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// write() may take fewer bytes than asked: if it takes 20 of 37, the loop goes on with the
// remaining 17. An interrupted call (EINTR) is simply repeated.
bool writeAll(int fd, const QByteArray& content) {
  const char* p = content.constData();
  qsizetype left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return ::fsync(fd) == 0;
}

}  // namespace

std::optional<QByteArray> readSmallOwnFile(const QString& path, QString* error) {
  return readOwnFile(path, files::kMostIdentifierBytes, error);
}

std::optional<QByteArray> createOrRead(const QString& path, const QByteArray& content, QString* error) {
  const QByteArray target = QFile::encodeName(path);
  struct stat st {};
  // lstat looks at the name itself, so a link whose target is gone also counts as taken.
  if (::lstat(target.constData(), &st) == 0) return readSmallOwnFile(path, error);

  QByteArray temporary = target + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    *error = QStringLiteral("cannot create a file beside %1: %2").arg(path, systemError());
    return std::nullopt;
  }
  const bool written = writeAll(fd, content);
  ::close(fd);
  if (!written) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, systemError());
    ::unlink(temporary.constData());
    return std::nullopt;
  }
  // link() fails when the name is taken: the other start's complete file is the one kept.
  const int linked = ::link(temporary.constData(), target.constData());
  // Kept now because unlink may overwrite errno before the tests below.
  const int linkError = errno;
  ::unlink(temporary.constData());
  if (linked == 0) return content;
  if (linkError == EEXIST) return readSmallOwnFile(path, error);
  if (linkError == EPERM || linkError == EOPNOTSUPP) {
    // A file system without hard links: create the name exclusively and write into it.
    const int direct = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (direct < 0 && errno == EEXIST) return readSmallOwnFile(path, error);
    if (direct >= 0) {
      const bool ok = writeAll(direct, content);
      ::close(direct);
      if (ok) return content;
      ::unlink(target.constData());
    }
  }
  errno = linkError;
  *error = QStringLiteral("cannot create %1: %2").arg(path, systemError());
  return std::nullopt;
}

}  // namespace bedwise::platform
