/*
 * Finds a module's shared library, resolves one named function in it and casts that to the
 * signature the loader expects. The loaders share one search, which takes the first directory
 * whose library yields the symbol. Nothing checks the cast, so a signature changed here must
 * change in the module too.
 */
#include "app/start/Modules.h"

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include "wire/Http.h"

namespace bedwise::app {
namespace {

QStringList moduleDirectories() {
  QStringList dirs;
  const QString fromEnv = qEnvironmentVariable("BEDWISE_MODULE_DIR");
  if (!fromEnv.isEmpty()) dirs << fromEnv;
  const QString appDir = QCoreApplication::applicationDirPath();
  if (!appDir.isEmpty()) {
    dirs << appDir;
    dirs << QDir(appDir).filePath(QStringLiteral(BEDWISE_MODULE_RELDIR));
  }
  return dirs;
}

// The module's factory, or null. A loaded module stays loaded: what it made may live to the end.
QFunctionPointer resolveFactory(const char* module, const char* factory, QString* error) {
  QStringList tried;
  for (const QString& dir : moduleDirectories()) {
    const QString path = QDir(dir).filePath(QStringLiteral("%1.so").arg(QLatin1String(module)));
    // A missing file leaves no reason behind, so "not found" means no directory had the module. A
    // file that is there but fails adds its error, and the next directory is still tried.
    if (!QFile::exists(path)) continue;
    QLibrary library(path);
    if (QFunctionPointer f = library.resolve(factory)) return f;
    tried << library.errorString();
  }
  if (error)
    *error = tried.isEmpty() ? QStringLiteral("%1.so not found").arg(QLatin1String(module))
                             : tried.join(QLatin1String("; "));
  return nullptr;
}

}  // namespace

std::unique_ptr<SoundPlayer> loadSoundPlayer(QString* error) {
  using Make = SoundPlayer* (*)();
  auto make = reinterpret_cast<Make>(resolveFactory("bedwise-sound", "bedwise_make_sound_player", error));
  return make ? std::unique_ptr<SoundPlayer>(make()) : nullptr;
}

QString defaultAudioOutput() {
  using Describe = void (*)(QString*);
  QString why;
  auto describe = reinterpret_cast<Describe>(resolveFactory("bedwise-sound", "bedwise_default_audio_output", &why));
  if (!describe) return {};
  QString name;
  describe(&name);
  return name;
}

std::shared_ptr<wire::Transport> loadCurlTransport(const QString& caFile, QString* error) {
  using Make = wire::Transport* (*)(const char*);
  auto make = reinterpret_cast<Make>(resolveFactory("bedwise-curl", "bedwise_make_curl_transport", error));
  // The encoded path is a temporary that dies with this statement, so the factory must copy it to
  // keep it.
  return make ? std::shared_ptr<wire::Transport>(make(QFile::encodeName(caFile).constData())) : nullptr;
}

}  // namespace bedwise::app
