#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace bedwise::platform {
namespace {

QString systemError(const char* what, const QString& path) {
  return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= n;
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  const QFileInfo info(path);
  const QString temporary =
      info.absoluteFilePath() + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QByteArray tmp = QFile::encodeName(temporary);
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());

  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = systemError("cannot create", temporary);
    return false;
  }
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  if (::close(fd) != 0 || !written) {
    if (written) errno = savedErrno;
    if (error) *error = systemError("cannot write", temporary);
    ::unlink(tmp.constData());
    return false;
  }
  if (::rename(tmp.constData(), target.constData()) != 0) {
    if (error) *error = systemError("cannot replace", path);
    ::unlink(tmp.constData());
    return false;
  }
  // The rename lives in the folder; without this a power cut could bring the old file back.
  const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void removeLeftoverTemporaries(const QString& path) {
  const QFileInfo info(path);
  QDir dir = info.absoluteDir();
  for (const QString& name : dir.entryList({info.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden))
    dir.remove(name);
}

}  // namespace bedwise::platform
