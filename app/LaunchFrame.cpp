#include "app/LaunchFrame.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QSaveFile>

#include <cstring>

#include "platform/RawImage.h"
#include "platform/Theme.h"

namespace bedwise::app::launchframe {
namespace {

constexpr char kMagic[] = "BWLAUNCH1\n";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// Far longer than any look; a longer line is not one of ours.
constexpr qsizetype kLongestLook = 4096;

}  // namespace

QString look(const QStringList& parts) {
  QString line = parts.join(QLatin1Char('|'));
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line;
}

QString currentLook(qreal ratio) {
  const auto* theme = platform::ThemeManager::current();
  return look({QStringLiteral(BEDWISE_VERSION), theme ? platform::themeKindName(theme->kind()) : QStringLiteral("-"),
               theme ? QString::number(theme->fontPt(), 'g', 6) : QStringLiteral("-"), QApplication::font().toString(),
               QLocale().name(), QLocale().uiLanguages().join(QLatin1Char(',')), QGuiApplication::platformName(),
               QString::number(ratio, 'g', 6)});
}

QByteArray encode(const QString& look, const QImage& frame) {
  QByteArray out(kMagic, kMagicSize);
  out += look.toUtf8();
  out += '\n';
  out += platform::raw::encode(frame);
  return out;
}

QImage decode(QByteArrayView data, const QString& look) {
  if (data.size() < kMagicSize || std::memcmp(data.data(), kMagic, kMagicSize) != 0) return {};
  const QByteArray expected = look.toUtf8();
  const qsizetype end = kMagicSize + expected.size();
  if (expected.size() > kLongestLook || data.size() <= end || data[end] != '\n') return {};
  if (std::memcmp(data.data() + kMagicSize, expected.constData(), static_cast<std::size_t>(expected.size())) != 0)
    return {};
  return platform::raw::decode(data.sliced(end + 1));
}

QImage read(const QString& path, const QString& look, qreal ratio) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  if (size <= 0) return {};
  const uchar* mapped = file.map(0, size);
  QImage frame = mapped ? decode(QByteArrayView(mapped, size), look) : decode(file.readAll(), look);
  if (!frame.isNull()) frame.setDevicePixelRatio(ratio);
  return frame;
}

bool write(const QString& path, const QString& look, const QImage& frame) {
  if (frame.isNull()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = encode(look, frame);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace bedwise::app::launchframe
