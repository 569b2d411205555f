#pragma once
// Replaces a file so that a reader, or the next start after a crash or a kill at any instant, sees
// either the whole old content or the whole new one: the bytes go to a temporary file in the same
// folder, are flushed to the disk, and the temporary file is renamed over the old one; then the
// folder itself is flushed so the rename survives a power cut.
#include <QByteArray>
#include <QString>

namespace bedwise::platform {

// False with a reason on any failure; the old file is then untouched.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// Temporary files that a write cut short left beside path ("<name>.tmp-*"); removed at start.
void removeLeftoverTemporaries(const QString& path);

}  // namespace bedwise::platform
