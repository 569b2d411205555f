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

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// Whether the named picture is shown with its lightness turned over in this design.
bool turnsIn(ThemeKind kind, const QString& name) { return !isDark(kind) && !keepsColoursInEveryDesign(name); }

ThemeKind designInForce() { return ThemeManager::current() ? ThemeManager::current()->kind() : ThemeKind::Night; }

// What a picture is kept under, decoded ahead and in the pixmap cache: its file, and whether it
// is turned over for a light design.
QString keyOf(const QString& file, bool turned) {
  return QString::fromLatin1(kImagePrefix) + QLatin1Char(':') + file + (turned ? QStringLiteral(":light") : QString());
}

// The picture as the design shows it, keeping the pixel ratio of its drawing.
QImage inDesign(QImage image, bool turned, ThemeKind kind) {
  if (!turned || image.isNull()) return image;
  const qreal ratio = image.devicePixelRatio();
  image = imageForDesign(image, kind);
  image.setDevicePixelRatio(ratio);
  return image;
}

// Images decoded ahead on another thread, by key (keyOf), until imageNamed() takes them. Turned
// over there too when the design asks for it: that is most of a light design's cost of a picture.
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

// The image decoded ahead under `key`, if one was asked for; waits while it is being decoded.
std::optional<QImage> takeDecoded(const QString& key, qreal ratio) {
  Decoded& d = decoded();
  std::unique_lock lock(d.mutex);
  d.done.wait(lock, [&] { return !d.pending.contains(key); });
  if (!d.images.contains(key)) return std::nullopt;
  QImage image = d.images.take(key);
  if (d.ratio != ratio) return std::nullopt;  // the screen changed meanwhile
  return image;
}

QPixmap load(const QString& file, bool turned, ThemeKind kind) {
  const qreal ratio = screenRatio();
  std::optional<QImage> image = takeDecoded(keyOf(file, turned), ratio);
  if (!image) image = inDesign(decode(file, ratio), turned, kind);
  return QPixmap::fromImage(std::move(*image));
}

}  // namespace

void startDecodingImages(const QStringList& names) {
  ensureSearchPaths();
  Decoded& d = decoded();
  struct Wanted {
    QString file;
    bool turned;
    QString key;
  };
  std::vector<Wanted> wanted;
  const ThemeKind kind = designInForce();
  {
    std::lock_guard lock(d.mutex);
    d.ratio = screenRatio();
    for (const QString& name : names) {
      if (!isPlainName(name)) continue;
      const QString file = fileNameOf(name);
      const bool turned = turnsIn(kind, name);
      QString key = keyOf(file, turned);
      if (d.pending.contains(key) || d.images.contains(key)) continue;
      d.pending.insert(key);
      wanted.push_back({file, turned, std::move(key)});
    }
  }
  if (wanted.empty()) return;
  std::thread([wanted = std::move(wanted), ratio = d.ratio, kind] {
    Decoded& d = decoded();
    for (const Wanted& w : wanted) {
      // In the form a pixmap keeps on the raster screens, so taking it costs no conversion.
      QImage image = inDesign(decode(w.file, ratio), w.turned, kind);
      if (image.hasAlphaChannel()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
      std::lock_guard lock(d.mutex);
      d.images.insert(w.key, image);
      d.pending.remove(w.key);
      d.done.notify_all();
    }
  }).detach();
}

bool keepsColoursInEveryDesign(const QString& name) {
  // Shown on grounds that stay dark in every design: sleep mode's moon, the set-up logo's plate;
  // and the application's icon, which the desktop shows on its own ground.
  return name.startsWith(QLatin1String("Logo-white")) || name.startsWith(QLatin1String("setup-logo")) ||
         name.startsWith(QLatin1String("bedwise-"));
}

QRgb lightnessTurnedOver(QRgb pixel) {
  // In HSL each channel is the lightness plus the chroma times a share that depends on the hue
  // alone, and the chroma is the saturation times (1 - |2L - 1|). Keeping hue and saturation, a
  // new lightness scales every channel's distance from the lightness by the ratio of the chromas.
  const float r = static_cast<float>(qRed(pixel)) / 255.0f;
  const float g = static_cast<float>(qGreen(pixel)) / 255.0f;
  const float b = static_cast<float>(qBlue(pixel)) / 255.0f;
  const float hi = std::max({r, g, b});
  const float lo = std::min({r, g, b});
  const float lightness = (hi + lo) / 2.0f;
  const float turned = 1.0f - lightness * 0.85f;
  const float room = 1.0f - std::abs(2.0f * lightness - 1.0f);  // > 0 whenever hi > lo
  const float scale = hi > lo ? (1.0f - std::abs(2.0f * turned - 1.0f)) / room : 0.0f;
  const auto channel = [&](float c) {
    return std::clamp(static_cast<int>(std::lround((turned + (c - lightness) * scale) * 255.0f)), 0, 255);
  };
  return qRgba(channel(r), channel(g), channel(b), qAlpha(pixel));
}

QImage imageForDesign(const QImage& night, ThemeKind kind) {
  if (isDark(kind) || night.isNull()) return night;
  // The pictures are drawn light on dark; on a light ground their lightness turns over (hue and
  // saturation kept), so they stand out as much as on the dark one.
  QImage image = night.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) != 0) row[x] = lightnessTurnedOver(row[x]);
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
  const ThemeKind kind = designInForce();
  const bool turned = turnsIn(kind, name);
  const QString key = keyOf(file, turned);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = load(file, turned, kind);
  if (pixmap.isNull()) {
    misses().insert(file);
    return {};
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
