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
