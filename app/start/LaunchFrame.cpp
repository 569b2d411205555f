#include "app/start/LaunchFrame.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "app/window/MainWindow.h"
#include "files/PrivateFiles.h"
#include "platform/LogCategories.h"
#include "platform/RawImage.h"
#include "platform/Theme.h"

namespace bedwise::app::launchframe {
namespace {

constexpr char kMagic[] = "BWLAUNCH1\n";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// Far longer than any look: a longer first line is not one of ours.
constexpr qint64 kLongestLook = 4096;
// The largest file of the form: the heading and the largest picture RawImage allows.
constexpr std::size_t kMostFrameBytes = kMagicSize + kLongestLook + platform::raw::kHeaderSize +
                                        std::size_t{platform::raw::kMostSide} * platform::raw::kMostSide * 4;

// The kept file, opened only if it is a regular file of at most kMostFrameBytes (no link, no pipe
// that would hold the start); closed with the QFile.
bool openKept(const QString& path, QFile& file) {
  std::uint64_t size = 0;
  bool missing = false;
  std::string error;
  const int fd =
      files::openPrivateFile(QFile::encodeName(path).toStdString(), kMostFrameBytes, &size, &missing, &error);
  if (fd < 0) {
    if (!missing) qCWarning(lcUi).noquote() << "No launch frame:" << QString::fromStdString(error);
    return false;
  }
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}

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
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the page-aligned start of the buffer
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

QString currentLook(qreal ratio, const QString& homeView) {
  const auto* theme = platform::ThemeManager::current();
  return look({QStringLiteral(BEDWISE_VERSION), theme ? platform::themeKindName(theme->kind()) : QStringLiteral("-"),
               theme ? QString::number(theme->fontPt(), 'g', 6) : QStringLiteral("-"), QApplication::font().toString(),
               QLocale().name(), QLocale().uiLanguages().join(QLatin1Char(',')), QGuiApplication::platformName(),
               QString::number(ratio, 'g', 6), homeView});
}

namespace {

// A view's name is a short word; anything longer is not ours.
constexpr std::size_t kMostHomeViewBytes = 32;

QString homeViewPath(const QString& dataDirectory) {
  return QDir(dataDirectory).filePath(QLatin1String(kHomeViewFileName));
}

bool isViewName(const QString& view) {
  return !view.isEmpty() && view.size() <= static_cast<qsizetype>(kMostHomeViewBytes) &&
         std::all_of(view.begin(), view.end(), [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'-'; });
}

}  // namespace

QString readHomeView(const QString& dataDirectory) {
  const files::FileRead read =
      files::readPrivateFile(QFile::encodeName(homeViewPath(dataDirectory)).toStdString(), kMostHomeViewBytes);
  if (read.status == files::ReadStatus::Refused)
    qCWarning(lcUi).noquote() << "No home view kept:" << QString::fromStdString(read.error);
  if (!read.ok()) return {};
  const QString view = QString::fromUtf8(read.bytes).trimmed();
  return isViewName(view) ? view : QString();
}

bool writeHomeView(const QString& dataDirectory, const QString& view) {
  if (!isViewName(view)) return false;
  std::string error;
  const QByteArray bytes = view.toUtf8() + '\n';
  if (files::writeFileAtomically(QFile::encodeName(homeViewPath(dataDirectory)).toStdString(),
                                 std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error))
    return true;
  qCWarning(lcUi).noquote() << "The home screen's view was not kept:" << QString::fromStdString(error);
  return false;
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

// The one writer: row by row from the picture, with no second copy of it. `put(data, size)` takes
// each piece and says whether it was written.
template <typename Put>
bool writeTo(Put&& put, const QString& look, const QImage& frame) {
  const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QByteArray heading = head(look, pixels);
  bool written = put(heading.constData(), heading.size());
  const qsizetype row = static_cast<qsizetype>(pixels.width()) * 4;
  for (int y = 0; written && y < pixels.height(); ++y)
    written = put(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
  return written;
}

}  // namespace

QByteArray encode(const QString& look, const QImage& frame) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  writeTo([&buffer](const char* data, qsizetype size) { return buffer.write(data, size) == size; }, look, frame);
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
  QFile file;
  return openKept(path, file) ? readFrom(file) : Kept{};
}

QImage read(const QString& path, const QString& look, qreal ratio) {
  Kept kept = readKept(path);
  if (kept.frame.isNull() || kept.look != look) return {};
  kept.frame.setDevicePixelRatio(ratio);
  return std::move(kept.frame);
}

bool write(const QString& path, const QString& look, const QImage& frame) {
  if (frame.isNull()) return false;
  // Mode 0600, as the rest of the data directory; a link at the name is replaced, never followed.
  files::AtomicWriter file(QFile::encodeName(path).toStdString());
  const auto put = [&file](const char* data, qsizetype size) {
    return file.append(data, static_cast<std::size_t>(size));
  };
  if (writeTo(put, look, frame) && file.commit()) return true;
  qCWarning(lcUi).noquote() << "The launch frame was not kept:" << QString::fromStdString(file.error());
  return false;
}

bool keep(const QString& path, const QString& look, const QImage& frame) {
  // Compared a row at a time, so that no second picture is held.
  const QImage pixels = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QFile file;
  if (openKept(path, file)) {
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

QImage forThisStart(std::future<Kept>& kept, const QString& dataDirectory, QString* homeView) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  QImage frame;
  if (kept.valid()) {
    Kept got = kept.get();
    if (!got.homeView.isEmpty()) *homeView = got.homeView;
    if (got.look == currentLook(ratio, *homeView)) frame = std::move(got.frame);
    frame.setDevicePixelRatio(ratio);
  } else {
    if (QString view = readHomeView(dataDirectory); !view.isEmpty()) *homeView = std::move(view);
    frame = read(pathIn(dataDirectory), currentLook(ratio, *homeView), ratio);
  }
  if (frame.isNull()) return frame;
  // A frame kept at a size this screen cannot show whole (another screen, another scale): the
  // window is sized for the screen instead.
  const QSize frameSize = (QSizeF(frame.size()) / frame.devicePixelRatio()).toSize();
  if (screen && MainWindow::firstSize(frameSize, screen->availableGeometry()) != frameSize) return {};
  return frame;
}

std::future<void> keepInBackground(const QString& path, QImage frame, const QString& homeView) {
  if (frame.isNull()) return {};
  const qreal ratio = frame.devicePixelRatio();
  return std::async(std::launch::async, [path, look = currentLook(ratio, homeView), frame = std::move(frame)] {
    if (!keep(path, look, frame)) qCWarning(lcUi).noquote() << "cannot keep the window's first frame in" << path;
  });
}

}  // namespace bedwise::app::launchframe
