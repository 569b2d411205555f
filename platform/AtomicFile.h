#pragma once
// The application's own files, from Qt: see files/PrivateFiles.h. A write replaces a file so that
// a reader, or the next start after a crash or a kill at any instant, sees either the whole old
// content or the whole new one, and never writes through a link at the name; a read takes only a
// regular file of at most a given size, never through a link, never waiting on a pipe.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

namespace bedwise::platform {

// False with a reason on any failure; the old file is then untouched. The new file has mode 0600.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// The whole file if it is a regular file of at most `most` bytes; else nothing, with the reason
// (naming the file) in `error` and `missing` set when there is no such file.
std::optional<QByteArray> readOwnFile(const QString& path, std::size_t most, QString* error, bool* missing = nullptr);

// Temporary files that a write cut short left beside path ("<name>.tmp-*"); removed at start.
void removeLeftoverTemporaries(const QString& path);

}  // namespace bedwise::platform
