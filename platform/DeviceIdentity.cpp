/*
 * Keeps the identifier that names this device's record and builds the system version texts.
 * vendorIdentifier reads the file or makes it through createOrRead, and either way the bytes pass
 * through readVendorIdentifier before they are returned. replaceVendorIdentifier starts from that
 * same lookup, writes the identifier in use to a second file and only then overwrites the first.
 * The version functions are independent of this and keep no state.
 */
#include "platform/DeviceIdentity.h"

#include "platform/AtomicFile.h"
#include "platform/CreateOnce.h"
#include "platform/LogCategories.h"

#include <sys/utsname.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace bedwise::platform {

namespace {
constexpr const char* kFileName = "vendor-identifier";
}  // namespace

// Lower-case letters do not match. readVendorIdentifier raises the case before asking;
// replaceVendorIdentifier passes its argument as given, so a lower-case one is refused.
bool isVendorIdentifier(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  return form.match(text).hasMatch();
}

QString readVendorIdentifier(const QByteArray& text) {
  const QString id = QString::fromLatin1(text.left(256)).trimmed().toUpper();
  return isVendorIdentifier(id) ? id : QString();
}

QString vendorIdentifier(const QString& dataDir, QString* problem) {
  const QString path = QDir(dataDir).filePath(kFileName);
  const auto unusable = [&path, problem](const QString& what) {
    if (problem)
      *problem = QStringLiteral(
                     "%1. This file names the device's sleep record, so Bedwise does not replace it: "
                     "restore it (one identifier such as 0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9) "
                     "and make it readable, or remove it to start again with a new, empty record")
                     .arg(what);
    return QString();
  };
  QString error;
  std::optional<QByteArray> held;
  // exists() follows links and says no for a dangling one; the isSymLink() test sends that case to
  // the message for the person instead of the creation branch.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    held = readSmallOwnFile(path, &error);
    if (!held) return unusable(error);
  } else {
    if (!QDir().mkpath(dataDir)) return {};
    const QByteArray made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() + '\n';
    held = createOrRead(path, made, &error);
    if (!held) {
      qCWarning(lcDevice).noquote() << error;
      return {};
    }
  }
  // Checked even after creation, since createOrRead may return what another process put there.
  const QString id = readVendorIdentifier(*held);
  if (id.isEmpty()) return unusable(QStringLiteral("%1 holds no device identifier").arg(path));
  return id;
}

namespace {
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
  QString error;
  if (writeFileAtomically(path, bytes, &error)) return true;
  qCWarning(lcDevice).noquote() << error;
  return false;
}
}  // namespace

bool replaceVendorIdentifier(const QString& dataDir, const QString& identifier, const QString& stamp, QString* keptIn,
                             QString* error) {
  if (!isVendorIdentifier(identifier)) {
    *error = QCoreApplication::translate("bedwise::platform::DeviceIdentity", "%1 is not a device identifier")
                 .arg(identifier);
    return false;
  }
  // On a directory with no identifier yet this call makes one, which is then the one copied aside.
  const QString current = vendorIdentifier(dataDir);
  if (current.isEmpty()) {
    *error = QCoreApplication::translate("bedwise::platform::DeviceIdentity",
                                         "the device identifier in %1 cannot be read or kept")
                 .arg(dataDir);
    return false;
  }
  const QDir dir(dataDir);
  QString kept = dir.filePath(QStringLiteral("%1.before-%2").arg(QLatin1String(kFileName), stamp));
  // Earlier copies are not overwritten: with stamp S the names tried are before-S, before-S-2,
  // before-S-3.
  for (int n = 2; QFile::exists(kept); ++n)
    kept = dir.filePath(QStringLiteral("%1.before-%2-%3").arg(QLatin1String(kFileName), stamp).arg(n));
  // The copy must succeed before the identifier file is touched, or the old identifier could be
  // lost.
  if (!writePrivateFile(kept, current.toLatin1() + '\n')) {
    *error = QCoreApplication::translate("bedwise::platform::DeviceIdentity", "cannot write %1").arg(kept);
    return false;
  }
  if (!writePrivateFile(dir.filePath(kFileName), identifier.toLatin1() + '\n')) {
    *error = QCoreApplication::translate("bedwise::platform::DeviceIdentity", "cannot write %1")
                 .arg(dir.filePath(kFileName));
    return false;
  }
  *keptIn = kept;
  return true;
}

QString kernelBuild() {
  // The version field of utsname is the build string; the release number is a separate field.
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  return QString::fromLocal8Bit(u.version).trimmed();
}

QString systemVersion() {
  const QString product = QSysInfo::productVersion();
  if (!product.isEmpty() && product != QLatin1String("unknown")) return product;
  return QSysInfo::kernelVersion();
}

QString osVersionHeader() {
  const QString build = kernelBuild();
  return build.isEmpty() ? systemVersion() : systemVersion() + QStringLiteral(" (") + build + QLatin1Char(')');
}

}  // namespace bedwise::platform
