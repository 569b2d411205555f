// The names the screens use, looked up in the art the build draws (linked in as resources).
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>

#include "platform/Images.h"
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
