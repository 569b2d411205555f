// Draws Bedwise's pictures and synthesizes its alarm chime into a directory at build time, so no
// binary art lives in the repository. Usage: bedwise-artgen <output-dir> <tab-icon>...
// The tab icons are the tabs' (app/window/Tabs.h, read by resources/CMakeLists.txt); one without a
// painter fails the build, before anything is drawn.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <vector>

#include "artgen/Art.h"
#include "artgen/Chime.h"
#include "platform/RawImage.h"

int main(int argc, char** argv) {
  // Drawing needs no screen; keep the generator usable on a build machine without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bedwise-artgen <output-dir> <tab-icon>...\n");
    return 2;
  }
  const std::vector<const char*> tabIcons(argv + 2, argv + argc);
  for (const char* icon : tabIcons) {
    if (!bedwise::art::hasTabIcon(icon)) {
      std::fprintf(stderr, "bedwise-artgen: no painter for the tab icon \"%s\": add one to resources/artgen/Art.cpp\n",
                   icon);
      return 1;
    }
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "bedwise-artgen: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  const auto save = [&](const QImage& image, const QString& name) {
    if (!image.save(out.filePath(name), "PNG")) {
      std::fprintf(stderr, "bedwise-artgen: cannot write %s\n", qPrintable(name));
      ok = false;
    }
  };

  for (int k = 0; k <= 50; ++k) save(bedwise::art::bedGraphic(2 * k), QStringLiteral("graphic%1.png").arg(k));
  for (int z = 0; z <= 3; ++z) save(bedwise::art::sleepingLogo(z), QStringLiteral("Logo-white-%1Z.png").arg(z));
  save(bedwise::art::alarmClock(QColor(0x4f, 0x8c, 0xff)), QStringLiteral("alarm_clock-256-BLUE.png"));
  save(bedwise::art::alarmClock(QColor(0x7c, 0x86, 0x9c)), QStringLiteral("alarm_clock-256-GRAY.png"));
  save(bedwise::art::ring(4), QStringLiteral("ring4.png"));
  save(bedwise::art::ring(5), QStringLiteral("ring5.png"));
  for (const int size : bedwise::art::kIconSizes)
    save(bedwise::art::appIcon(size), QStringLiteral("bedwise-%1.png").arg(size));
  // What the first frame shows (the tab bar, the set-up view's logo) also as pixels, which the
  // window reads without decoding.
  const auto saveWithPixels = [&](const QImage& image, const QString& base) {
    save(image, base + QStringLiteral(".png"));
    QFile raw(out.filePath(base + QStringLiteral(".rgba")));
    const QByteArray pixels = bedwise::platform::raw::encode(image);
    if (!raw.open(QIODevice::WriteOnly) || raw.write(pixels) != pixels.size()) {
      std::fprintf(stderr, "bedwise-artgen: cannot write %s.rgba\n", qPrintable(base));
      ok = false;
    }
  };
  // The set-up view's logo at the height it is shown (120), and at twice that for dense screens.
  const QImage logo = bedwise::art::sleepingLogo(3);
  saveWithPixels(logo.scaledToHeight(120, Qt::SmoothTransformation), QStringLiteral("setup-logo"));
  saveWithPixels(logo.scaledToHeight(240, Qt::SmoothTransformation), QStringLiteral("setup-logo@2x"));
  for (const char* icon : tabIcons) {
    saveWithPixels(bedwise::art::tabIcon(icon, false), QStringLiteral("tab-%1").arg(QLatin1String(icon)));
    saveWithPixels(bedwise::art::tabIcon(icon, true), QStringLiteral("tab-%1-active").arg(QLatin1String(icon)));
  }

  const auto wav = bedwise::art::chimeWav();
  QFile f(out.filePath(QStringLiteral("alarm-clock-sound.wav")));
  if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size()) {
    std::fprintf(stderr, "bedwise-artgen: cannot write alarm-clock-sound.wav\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
