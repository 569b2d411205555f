#include "app/LaunchFrame.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QSaveFile>

#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/RawImage.h"
#include "platform/Theme.h"

namespace bedwise::app::launchframe {
namespace {

constexpr char kMagic[] = "BWLAUNCH1\n";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// Far longer than any look: a longer first line is not one of ours.
constexpr qint64 kLongestLook = 4096;

// What comes before the rows of a frame of that look and size.
QByteArray head(const QString& look, const QImage& pixels) {
  QByteArray out(kMagic, kMagicSize);
  out += look.toUtf8();
  out += '\n';
  out += platform::raw::header(static_cast<std::uint32_t>(pixels.width()), static_cast<std::uint32_t>(pixels.height()));
  return out;
}

// Maps a new buffer's pages in one call rather than one page fault each as the file is read into
// it (hundreds of faults for a window's picture, milliseconds on a virtual machine).
void prefault(uchar* data, qsizetype size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
  const quintptr start = reinterpret_cast<quintptr>(data) / page * page;
  const quintptr end = reinterpret_cast<quintptr>(data) + static_cast<quintptr>(size);
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);  // a hint: older kernels refuse it
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

QString pathIn(const QString& dataDirectory) { return QDir(dataDirectory).filePath(QLatin1String(kFileName)); }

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

namespace {

// The one reader of the form, from a file or from memory: the heading, then the pixels read straight
// into the picture, with no second copy of them.
Kept readFrom(QIODevice& in) {
  if (in.read(kMagicSize) != QByteArrayView(kMagic, kMagicSize)) return {};
  QByteArray line = in.readLine(kLongestLook);
  if (!line.endsWith('\n')) return {};
  line.chop(1);
  const QByteArray header = in.read(platform::raw::kHeaderSize);
  int width = 0, height = 0;
  if (!platform::raw::size(header, &width, &height)) return {};
  const qint64 bytes = static_cast<qint64>(width) * 4 * height;
  if (in.size() != in.pos() + bytes) return {};
  QImage frame(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (frame.isNull() || frame.sizeInBytes() != bytes) return {};
  prefault(frame.bits(), bytes);
  if (in.read(reinterpret_cast<char*>(frame.bits()), bytes) != bytes) return {};
  return {QString::fromUtf8(line), std::move(frame)};
}

// The one writer: row by row from the picture, with no second copy of it.
bool writeTo(QIODevice& out, const QString& look, const QImage& frame) {
  const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QByteArray heading = head(look, pixels);
  bool written = out.write(heading) == heading.size();
  const qsizetype row = static_cast<qsizetype>(pixels.width()) * 4;
  for (int y = 0; written && y < pixels.height(); ++y)
    written = out.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), row) == row;
  return written;
}

}  // namespace

QByteArray encode(const QString& look, const QImage& frame) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  writeTo(buffer, look, frame);
  return out;
}

QImage decode(QByteArrayView data, const QString& look) {
  QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  Kept kept = readFrom(buffer);
  return kept.look == look ? std::move(kept.frame) : QImage();
}

Kept readKept(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? readFrom(file) : Kept{};
}

QImage read(const QString& path, const QString& look, qreal ratio) {
  Kept kept = readKept(path);
  if (kept.frame.isNull() || kept.look != look) return {};
  kept.frame.setDevicePixelRatio(ratio);
  return std::move(kept.frame);
}

bool write(const QString& path, const QString& look, const QImage& frame) {
  if (frame.isNull()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // as the rest of the data directory
  if (!writeTo(file, look, frame)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool keep(const QString& path, const QString& look, const QImage& frame) {
  // Compared a row at a time, so that no second picture is held.
  const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray heading = head(look, pixels);
    const qsizetype row = static_cast<qsizetype>(pixels.width()) * 4;
    bool same = file.size() == heading.size() + row * pixels.height() && file.read(heading.size()) == heading;
    QByteArray line(row, Qt::Uninitialized);
    for (int y = 0; same && y < pixels.height(); ++y)
      same = file.read(line.data(), row) == row && std::memcmp(line.constData(), pixels.constScanLine(y), row) == 0;
    if (same) return true;
  }
  return write(path, look, pixels);
}

}  // namespace bedwise::app::launchframe
