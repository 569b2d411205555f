#include "platform/Images.h"

#include "platform/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>
#include <QSet>
#include <QUrl>

#include "platform/RawImage.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace bedwise::platform {

namespace {

constexpr const char* kImagePrefix = "bedwiseimages";
constexpr const char* kSoundPrefix = "bedwisesounds";

void ensureSearchPaths() {
  static bool done = false;
  if (done) return;
  done = true;
  // Searched after any directory added by addImageSearchPath/addSoundSearchPath.
  QDir::addSearchPath(kImagePrefix, QStringLiteral(":/images"));
  QDir::addSearchPath(kSoundPrefix, QStringLiteral(":/sounds"));
}

// Names looked up and not found; kept so an animation does not probe the resources on every frame.
QSet<QString>& misses() {
  static QSet<QString> set;
  return set;
}

QString fileNameOf(const QString& name) {
  return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".png") : name;
}

// A name is a file name inside the image folder, never a path: "../x" or "/etc/x" find nothing.
bool isPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

QString findIn(const char* prefix, const QString& file) {
  ensureSearchPaths();
  const QFileInfo info(QString::fromLatin1(prefix) + QLatin1Char(':') + file);
  return info.exists() && info.isFile() ? info.absoluteFilePath() : QString();
}

// The picture's pixels when they are stored beside its PNG ("x.rgba" beside "x.png"): no decoder is
// looked for and nothing is decoded. Null when there are none or they are not a picture.
QImage readPixels(const QString& path) {
  if (!path.endsWith(QLatin1String(".png"))) return {};
  QFile file(path.chopped(4) + QStringLiteral(".rgba"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Read in place where the file can be mapped (an uncompressed resource is memory already).
  if (const uchar* mapped = file.map(0, file.size())) return raw::decode(QByteArrayView(mapped, file.size()));
  return raw::decode(file.readAll());
}

// Read as the format its suffix names: left to guess, QImageReader first loads every image format
// plugin (SVG, GIF, JPEG, ...) to ask each whether it knows the data, which costs several times
// the decoding of the picture. A file whose contents do not match its suffix is still read.
QImage read(const QString& path) {
  if (QImage pixels = readPixels(path); !pixels.isNull()) return pixels;
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) image = QImage(path);
  return image;
}

// On a high-density screen (ratio above 1) the "@2x" drawing, when the resources have one.
QImage decode(const QString& file, qreal ratio) {
  if (ratio > 1.0) {
    const QFileInfo info(file);
    const QString twice = findIn(kImagePrefix, info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
    if (!twice.isEmpty()) {
      QImage image = read(twice);
      if (!image.isNull()) {
        image.setDevicePixelRatio(2.0);
        return image;
      }
    }
  }
  const QString path = findIn(kImagePrefix, file);
  return path.isEmpty() ? QImage() : read(path);
}

qreal screenRatio() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

// Images decoded ahead on another thread, by file name, until imageNamed() takes them.
struct Decoded {
  std::mutex mutex;
  std::condition_variable done;
  QHash<QString, QImage> images;
  QSet<QString> pending;  // still to be decoded
  qreal ratio = 1.0;
};

Decoded& decoded() {
  // Never destroyed: the decoding thread may still be at work when the program ends.
  static auto* d = new Decoded;
  return *d;
}

// The image decoded ahead for `file`, if one was asked for; waits while it is being decoded.
std::optional<QImage> takeDecoded(const QString& file, qreal ratio) {
  Decoded& d = decoded();
  std::unique_lock lock(d.mutex);
  d.done.wait(lock, [&] { return !d.pending.contains(file); });
  if (!d.images.contains(file)) return std::nullopt;
  QImage image = d.images.take(file);
  if (d.ratio != ratio) return std::nullopt;  // the screen changed meanwhile
  return image;
}

QPixmap load(const QString& file) {
  const qreal ratio = screenRatio();
  std::optional<QImage> image = takeDecoded(file, ratio);
  if (!image) image = decode(file, ratio);
  return QPixmap::fromImage(std::move(*image));
}

}  // namespace

void startDecodingImages(const QStringList& names) {
  ensureSearchPaths();
  Decoded& d = decoded();
  QStringList files;
  {
    std::lock_guard lock(d.mutex);
    d.ratio = screenRatio();
    for (const QString& name : names) {
      if (!isPlainName(name)) continue;
      const QString file = fileNameOf(name);
      if (d.pending.contains(file) || d.images.contains(file)) continue;
      d.pending.insert(file);
      files << file;
    }
  }
  if (files.isEmpty()) return;
  std::thread([files, ratio = d.ratio] {
    Decoded& d = decoded();
    for (const QString& file : files) {
      // In the form a pixmap keeps on the raster screens, so taking it costs no conversion.
      QImage image = decode(file, ratio);
      if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
      std::lock_guard lock(d.mutex);
      d.images.insert(file, image);
      d.pending.remove(file);
      d.done.notify_all();
    }
  }).detach();
}

bool keepsColoursInEveryDesign(const QString& name) {
  // Shown on grounds that stay dark in every design: sleep mode's moon, the set-up logo's plate.
  return name.startsWith(QLatin1String("Logo-white")) || name.startsWith(QLatin1String("setup-logo"));
}

QImage imageForDesign(const QImage& night, ThemeKind kind) {
  if (isDark(kind) || night.isNull()) return night;
  // The pictures are drawn light on dark; on a light ground their lightness turns over (hue and
  // saturation kept), so they stand out as much as on the dark one.
  QImage image = night.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      QColor c = QColor::fromRgba(row[x]).toHsl();
      c.setHslF(c.hslHueF(), c.hslSaturationF(), 1.0f - c.lightnessF() * 0.85f, c.alphaF());
      row[x] = c.rgba();
    }
  }
  return image;
}

QIcon iconFromImages(const QStringList& names) {
  QIcon icon;
  for (const QString& name : names) icon.addPixmap(imageNamed(name));
  return icon;
}

QPixmap imageNamed(const QString& name) {
  if (!isPlainName(name)) return {};
  const QString file = fileNameOf(name);
  if (misses().contains(file)) return {};
  const ThemeKind kind = ThemeManager::current() ? ThemeManager::current()->kind() : ThemeKind::Night;
  const bool turned = !isDark(kind) && !keepsColoursInEveryDesign(name);
  const QString key =
      QString::fromLatin1(kImagePrefix) + QLatin1Char(':') + file + (turned ? QStringLiteral(":light") : QString());
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = load(file);
  if (pixmap.isNull()) {
    misses().insert(file);
    return {};
  }
  if (turned) {
    const qreal ratio = pixmap.devicePixelRatio();
    pixmap = QPixmap::fromImage(imageForDesign(pixmap.toImage(), kind));
    pixmap.setDevicePixelRatio(ratio);
  }
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

bool hasImageNamed(const QString& name) {
  return isPlainName(name) && !findIn(kImagePrefix, fileNameOf(name)).isEmpty();
}

QString soundFileNamed(const QString& name) {
  if (!isPlainName(name)) return {};
  const QString base = QFileInfo(name).completeBaseName();
  if (base.isEmpty()) return {};
  const QString path = findIn(kSoundPrefix, base + QStringLiteral(".wav"));
  if (path.isEmpty()) return {};
  // QSoundEffect takes a URL: a resource path becomes "qrc:/…", a file on disk "file:///…".
  if (path.startsWith(QLatin1String(":/"))) return QStringLiteral("qrc") + path;
  return QUrl::fromLocalFile(path).toString();
}

void addImageSearchPath(const QString& directory) {
  ensureSearchPaths();
  {
    // What was decoded ahead came from the old search path.
    Decoded& d = decoded();
    std::unique_lock lock(d.mutex);
    d.done.wait(lock, [&] { return d.pending.isEmpty(); });
    d.images.clear();
  }
  QStringList paths = QDir::searchPaths(kImagePrefix);
  paths.prepend(directory);
  QDir::setSearchPaths(kImagePrefix, paths);
  misses().clear();
  QPixmapCache::clear();
}

void addSoundSearchPath(const QString& directory) {
  ensureSearchPaths();
  QStringList paths = QDir::searchPaths(kSoundPrefix);
  paths.prepend(directory);
  QDir::setSearchPaths(kSoundPrefix, paths);
}

}  // namespace bedwise::platform
