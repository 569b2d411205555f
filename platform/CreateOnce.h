#pragma once
// Small private files made at first start (the device identifier, the embedded service's
// credentials), safe when two copies of Bedwise start at once on a fresh data directory.
#include <QByteArray>
#include <QString>

#include <optional>

namespace bedwise::platform {

// Puts `content` at `path` (mode 0600) unless a file is there already, and returns what `path`
// holds afterwards: `content`, or what another process put there first. The content is written
// and flushed to a temporary file beside `path` and then linked into place, so a reader never
// sees a half-written file and of two starts at once exactly one wins. Nothing, with a reason in
// `error`, when the file can be neither made nor read.
std::optional<QByteArray> createOrRead(const QString& path, const QByteArray& content, QString* error);

// The whole of such a file (at most a few KiB, see files::kMostIdentifierBytes); nothing with a
// reason naming it when it cannot be read or is not a small regular file (a link, a pipe, a folder).
std::optional<QByteArray> readSmallOwnFile(const QString& path, QString* error);

}  // namespace bedwise::platform
