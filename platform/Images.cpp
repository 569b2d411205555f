#include "platform/Images.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmapCache>
#include <QSet>
#include <QUrl>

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

// Read as the format its suffix names: left to guess, QImageReader first loads every image format
// plugin (SVG, GIF, JPEG, ...) to ask each whether it knows the data, which costs several times
// the decoding of the picture. A file whose contents do not match its suffix is still read.
QPixmap read(const QString& path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) image = QImage(path);
  return QPixmap::fromImage(std::move(image));
}

QPixmap load(const QString& file) {
  // On a high-density screen prefer the "@2x" drawing when the resources have one.
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  if (ratio > 1.0) {
    const QFileInfo info(file);
    const QString twice = findIn(kImagePrefix, info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
    if (!twice.isEmpty()) {
      QPixmap pixmap = read(twice);
      if (!pixmap.isNull()) {
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
      }
    }
  }
  const QString path = findIn(kImagePrefix, file);
  return path.isEmpty() ? QPixmap() : read(path);
}

}  // namespace

QPixmap imageNamed(const QString& name) {
  if (!isPlainName(name)) return {};
  const QString file = fileNameOf(name);
  if (misses().contains(file)) return {};
  const QString key = QString::fromLatin1(kImagePrefix) + QLatin1Char(':') + file;
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = load(file);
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
