/*
 * Bridges Qt and the files functions: paths go through QFile::encodeName to the local file name
 * encoding, and reasons come back as QString. No state is kept between calls.
 */
#include "platform/AtomicFile.h"

#include <QFile>

#include "files/PrivateFiles.h"

namespace bedwise::platform {

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  std::string why;
  // The view borrows the bytes and carries their length, so content with zero bytes is written
  // whole.
  if (files::writeFileAtomically(QFile::encodeName(path).toStdString(),
                                 std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why))
    return true;
  if (error) *error = QString::fromStdString(why);
  return false;
}

std::optional<QByteArray> readOwnFile(const QString& path, std::size_t most, QString* error, bool* missing) {
  files::FileRead read = files::readPrivateFile(QFile::encodeName(path).toStdString(), most);
  // Set on success too, so a caller's old value never lingers.
  if (missing) *missing = read.status == files::ReadStatus::Missing;
  if (!read.ok()) {
    if (error) *error = QString::fromStdString(read.error);
    return std::nullopt;
  }
  return QByteArray::fromStdString(read.bytes);
}

void removeLeftoverTemporaries(const QString& path) {
  files::removeLeftoverTemporaries(QFile::encodeName(path).toStdString());
}

}  // namespace bedwise::platform
