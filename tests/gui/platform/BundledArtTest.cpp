// The names the screens use, looked up in the art the build draws (linked in as resources).
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>

#include <QImage>

#include <cmath>

#include "platform/Images.h"
#include "platform/Theme.h"
#include "tests/support/WaitFor.h"

namespace bedwise::platform {
namespace {

TEST(BundledArt, EveryNameTheScreensUseFindsAPicture) {
  QStringList names{"ring4", "ring5.png", "ring5", "alarm_clock-256-BLUE.png", "alarm_clock-256-GRAY.png"};
  for (int i = 0; i <= 50; ++i) names << QString::asprintf("graphic%d.png", i);
  for (int i = 0; i <= 3; ++i) names << QString::asprintf("Logo-white-%dZ.png", i);
  names << "setup-logo.png";
  for (const QString& name : names) {
    EXPECT_TRUE(hasImageNamed(name)) << name.toStdString();
    EXPECT_FALSE(imageNamed(name).isNull()) << name.toStdString();
  }
  EXPECT_EQ(imageNamed("ring5").cacheKey(), imageNamed("ring5.png").cacheKey());
  EXPECT_TRUE(imageNamed("graphic51.png").isNull());
  // The set-up logo is drawn at the height it is shown.
  EXPECT_EQ(imageNamed("setup-logo").height(), 120);
}

double luminance(const QColor& c) {
  auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
}

// The picture's ink: the mean luminance of its opaque pixels, each laid over the ground at the
// opacity the screen shows the picture with.
double inkOn(const QImage& picture, const QColor& ground, double opacity) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alphaF() < 0.5) continue;
      const double a = c.alphaF() * opacity;
      const QColor over =
          QColor::fromRgbF(c.redF() * a + ground.redF() * (1 - a), c.greenF() * a + ground.greenF() * (1 - a),
                           c.blueF() * a + ground.blueF() * (1 - a));
      sum += luminance(over);
      ++count;
    }
  return count ? sum / count : luminance(ground);
}

// Every picture stands out from what it is shown on by at least 3:1, in every design, as that
// design shows it (imageForDesign).
TEST(BundledArt, EveryPictureKeepsThreeToOneOnItsGroundInEveryDesign) {
  struct Shown {
    const char* picture;
    const char* ground;  // the night design's colour of what it lies on
    double opacity;
  };
  const Shown shown[] = {
      {"setup-logo.png", "#141d40", 1.0},      // on its plate, on the set-up view
      {"Logo-white-3Z.png", "#060c1f", 0.55},  // sleep mode, dimmed
      {"graphic0.png", "#0b1530", 1.0},        // the bed, home and learn more
      {"graphic25.png", "#0b1530", 1.0},
      {"graphic50.png", "#0b1530", 1.0},
      {"ring4", "#13214a", 1.0},  // goals, on their card
      {"ring5", "#13214a", 1.0},
      {"alarm_clock-256-BLUE.png", "#13214a", 1.0},  // the week table's rows
      {"alarm_clock-256-GRAY.png", "#13214a", 1.0},
      {"tab-home.png", "#0f1b3d", 1.0},  // the tab bar
      {"tab-home-active.png", "#0f1b3d", 1.0},
      {"tab-settings.png", "#0f1b3d", 1.0},
  };
  for (ThemeKind kind : {ThemeKind::Night, ThemeKind::Day, ThemeKind::NightContrast, ThemeKind::DayContrast}) {
    for (const Shown& s : shown) {
      const QImage drawn = imageNamed(QLatin1String(s.picture)).toImage();
      ASSERT_FALSE(drawn.isNull()) << s.picture;
      const QImage picture = keepsColoursInEveryDesign(QLatin1String(s.picture)) ? drawn : imageForDesign(drawn, kind);
      const QColor ground = themedColour(QColor(QLatin1String(s.ground)), kind);
      const double ink = inkOn(picture, ground, s.opacity);
      const double g = luminance(ground);
      const double ratio = (std::max(ink, g) + 0.05) / (std::min(ink, g) + 0.05);
      EXPECT_GE(ratio, 3.0) << themeKindName(kind).toStdString() << ": " << s.picture << " on "
                            << ground.name().toStdString();
    }
  }
}

TEST(BundledArt, TheAlarmSoundResolvesToAPlayableResource) {
  const QString url = soundFileNamed("alarm-clock-sound.caf");
  ASSERT_EQ(url, "qrc:/sounds/alarm-clock-sound.wav");
  QFile wav(":/sounds/alarm-clock-sound.wav");
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  EXPECT_EQ(wav.read(4), "RIFF");

  QSoundEffect effect;
  effect.setSource(QUrl(url));
  ASSERT_TRUE(bedwise::testing::waitFor(
      [&] { return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error; }, 5000));
  EXPECT_EQ(effect.status(), QSoundEffect::Ready);
}

}  // namespace
}  // namespace bedwise::platform
