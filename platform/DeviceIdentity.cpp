#include "platform/DeviceIdentity.h"

#include <sys/utsname.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>
#include <QtDebug>

namespace bedwise::platform {

namespace {
constexpr const char* kFileName = "vendor-identifier";
}  // namespace

bool isVendorIdentifier(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  return form.match(text).hasMatch();
}

QString vendorIdentifier(const QString& dataDir) {
  const QString path = QDir(dataDir).filePath(kFileName);
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromLatin1(existing.read(64)).trimmed();
    if (isVendorIdentifier(text)) return text;
    qWarning().noquote() << "Device identity:" << path << "holds no identifier; making a new one";
  }
  if (!QDir().mkpath(dataDir)) return {};
  const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return {};
  // Nobody else on the machine needs to read which record is this person's.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = made.toLatin1() + '\n';
  if (out.write(bytes) != bytes.size() || !out.commit()) return {};
  return made;
}

namespace {
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return out.write(bytes) == bytes.size() && out.commit();
}
}  // namespace

bool replaceVendorIdentifier(const QString& dataDir, const QString& identifier, const QString& stamp, QString* keptIn,
                             QString* error) {
  if (!isVendorIdentifier(identifier)) {
    *error = QStringLiteral("%1 is not a device identifier").arg(identifier);
    return false;
  }
  const QString current = vendorIdentifier(dataDir);
  if (current.isEmpty()) {
    *error = QStringLiteral("the device identifier in %1 cannot be read or kept").arg(dataDir);
    return false;
  }
  const QDir dir(dataDir);
  QString kept = dir.filePath(QStringLiteral("%1.before-%2").arg(QLatin1String(kFileName), stamp));
  for (int n = 2; QFile::exists(kept); ++n)
    kept = dir.filePath(QStringLiteral("%1.before-%2-%3").arg(QLatin1String(kFileName), stamp).arg(n));
  if (!writePrivateFile(kept, current.toLatin1() + '\n')) {
    *error = QStringLiteral("cannot write %1").arg(kept);
    return false;
  }
  if (!writePrivateFile(dir.filePath(kFileName), identifier.toLatin1() + '\n')) {
    *error = QStringLiteral("cannot write %1").arg(dir.filePath(kFileName));
    return false;
  }
  *keptIn = kept;
  return true;
}

QString kernelBuild() {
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
