/*
 * Looks up pictures and sounds by name and checks what comes back: pixels, sizes, or nothing. The
 * tests write small files into temporary folders and ask free functions for them, so search paths
 * and loaded pictures are state of the whole process, and each test uses picture names of its own.
 * A picture may come from a PNG, from raw pixels beside it or from decoding ahead, and a light
 * design turns its lightness over on the way. The raw format and the lightness rule are also
 * tested directly on images in memory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

#include "TestImages.h"
#include "platform/Images.h"
#include "platform/RawImage.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cstdlib>

namespace bedwise::platform {
namespace {

TEST(Images, NameWithOrWithoutExtensionFindsThePng) {
  testing::TestImages images;
  images.add("ringTest4.png", Qt::red, {30, 20});
  images.add("ringTest5.png", Qt::blue, {40, 40});

  const QPixmap bare = imageNamed("ringTest4");
  ASSERT_FALSE(bare.isNull());
  EXPECT_EQ(bare.size(), QSize(30, 20));
  EXPECT_EQ(bare.toImage().pixelColor(5, 5), QColor(Qt::red));
  const QPixmap named = imageNamed("ringTest4.png");
  // Pixmaps have equal cache keys when they share the same data; two separate loads of the file
  // would differ.
  EXPECT_EQ(named.cacheKey(), bare.cacheKey());  // loaded once
  EXPECT_EQ(imageNamed("ringTest5").toImage().pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_TRUE(hasImageNamed("ringTest5"));
  EXPECT_TRUE(hasImageNamed("ringTest5.png"));
}

TEST(Images, MissingOrPathLikeNamesGiveNoImage) {
  testing::TestImages images;
  images.add("present.png", Qt::green);
  // The absolute path leads to a file that exists, so its refusal shows that names with a folder
  // in them are turned away, not merely missed. "present.jpg" is not answered with the PNG of the
  // same base name.
  for (const QString& name : QStringList{"graphicNone.png", "ringTest9", "", "present.jpg", "../present.png",
                                         images.dir.path() + "/present.png"}) {
    EXPECT_TRUE(imageNamed(name).isNull()) << name.toStdString();
    EXPECT_FALSE(hasImageNamed(name)) << name.toStdString();
  }
  // A name missed once is found after its folder is added.
  EXPECT_TRUE(imageNamed("late.png").isNull());
  // The miss above must not be remembered once there is a new folder to search.
  testing::TestImages later;
  later.add("late.png", Qt::green);
  EXPECT_FALSE(imageNamed("late").isNull());
}

TEST(Images, DecodedAheadAreTheSamePicturesAndFollowANewSearchPath) {
  testing::TestImages images;
  images.add("aheadRed.png", Qt::red, {30, 20});
  images.add("aheadBlue.png", Qt::blue, {12, 12});
  // Asked for twice, with and without the extension; a missing and a path-like name among them.
  startDecodingImages({"aheadRed", "aheadBlue.png", "aheadRed.png", "aheadMissing", "../aheadBlue.png"});
  // Nothing waits for the decoding here, so imageNamed has to give the finished picture even if
  // the work has only just begun.
  const QPixmap red = imageNamed("aheadRed");
  ASSERT_FALSE(red.isNull());
  EXPECT_EQ(red.size(), QSize(30, 20));
  EXPECT_EQ(red.toImage().pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(imageNamed("aheadBlue").toImage().pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_TRUE(imageNamed("aheadMissing").isNull());

  // Decoded ahead from one folder, then a folder searched first has its own picture of that name.
  startDecodingImages({"aheadGreen"});
  images.add("aheadGreen.png", Qt::green);
  testing::TestImages first;
  first.add("aheadGreen.png", Qt::yellow);
  EXPECT_EQ(imageNamed("aheadGreen").toImage().pixelColor(1, 1), QColor(Qt::yellow));
}

// A light design turns each pixel's HSL lightness L into 1 - 0.85 L, keeping hue, saturation and
// alpha: checked against QColor's own HSL over a sweep of colours, greys and edges included.
TEST(Images, ALightDesignTurnsLightnessOverAsHslDoes) {
  // The 256 columns pair 16 levels of red with 16 of green, and the 17 rows step blue from 0 to
  // 240. Column 35 has red 17 * 3 = 51 and green 17 * 2 = 34. Alpha falls from 255 to 175 down the
  // rows, except row 3, which is fully transparent.
  QImage night(16 * 16, 17, QImage::Format_ARGB32);
  for (int y = 0; y < night.height(); ++y)
    for (int x = 0; x < night.width(); ++x)
      night.setPixel(x, y, qRgba(17 * (x % 16), 17 * (x / 16), 15 * y, y == 3 ? 0 : 255 - 5 * y));
  EXPECT_EQ(imageForDesign(night, ThemeKind::Night), night);
  EXPECT_EQ(imageForDesign(night, ThemeKind::NightContrast), night);
  for (ThemeKind light : {ThemeKind::Day, ThemeKind::DayContrast}) {
    const QImage day = imageForDesign(night, light);
    // The loops read both images at the same coordinates, so a different size has to end the test
    // here.
    ASSERT_EQ(day.size(), night.size());
    int worst = 0;
    for (int y = 0; y < night.height(); ++y)
      for (int x = 0; x < night.width(); ++x) {
        const QRgb in = night.pixel(x, y);
        const QRgb out = day.pixel(x, y);
        if (qAlpha(in) == 0) {
          EXPECT_EQ(out, in);  // nothing drawn there stays so
          continue;
        }
        QColor want = QColor::fromRgba(in).toHsl();
        // White, with lightness 1, becomes 0.15, and black becomes 1. A grey has no hue, which
        // QColor gives as -1 and setHslF takes back unchanged.
        want.setHslF(want.hslHueF(), want.hslSaturationF(), 1.0f - want.lightnessF() * 0.85f, want.alphaF());
        const QRgb w = want.rgba();
        EXPECT_EQ(qAlpha(out), qAlpha(in));
        // Only the largest difference is kept, so a wrong formula gives one failure for each
        // design instead of thousands.
        worst = std::max(
            {worst, std::abs(qRed(out) - qRed(w)), std::abs(qGreen(out) - qGreen(w)), std::abs(qBlue(out) - qBlue(w))});
      }
    EXPECT_LE(worst, 1) << "a channel differs from HSL by more than rounding";
  }
}

// In a light design a picture decoded ahead is turned once, as one loaded when asked for; the
// application's icon is shown by the desktop on its own ground and keeps its colours.
TEST(Images, ALightDesignTurnsPicturesDecodedAheadOnceAndLeavesTheIconAlone) {
  qputenv("BEDWISE_THEME", "day");
  ThemeManager themes(QString{});
  themes.start();
  // The variable is needed only while start() runs. Left set, it could reach tests that run later
  // in this process; the check below shows that the chosen design stays without it.
  qunsetenv("BEDWISE_THEME");
  ASSERT_EQ(themes.kind(), ThemeKind::Day);
  testing::TestImages images;
  const QColor drawn(40, 90, 200);
  images.add("dayAhead.png", drawn);
  images.add("dayLater.png", drawn);
  images.add("bedwise-48.png", drawn);
  // The expected colour comes from imageForDesign itself, so this test is about how often it is
  // applied, not about its formula. The drawn colour has lightness 0.47, which one turn makes 0.60
  // and a second would bring back to about 0.49.
  const QColor turned =
      QColor::fromRgba(imageForDesign(QImage(images.dir.filePath("dayAhead.png")), ThemeKind::Day).pixel(1, 1));
  // If turning changed nothing, the comparisons below could not tell a turned picture from an
  // untouched one.
  ASSERT_NE(turned, drawn);

  // "dayLater" is left out so that it is loaded when asked for; the icon is included so that its
  // exception is checked for pictures decoded ahead.
  startDecodingImages({"dayAhead", "bedwise-48"});
  EXPECT_EQ(imageNamed("dayAhead").toImage().pixelColor(1, 1), turned);
  EXPECT_EQ(imageNamed("dayLater").toImage().pixelColor(1, 1), turned);
  EXPECT_EQ(imageNamed("bedwise-48").toImage().pixelColor(1, 1), drawn);
}

// Alpha runs from 60 to 220 across the columns, so every pixel is partly transparent and a mistake
// in handling alpha shows in the colours.
QImage translucentPicture() {
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(40 * x, 80 * y, 200, 60 + 40 * x));
  return image;
}

TEST(RawImage, PixelsComeBackAsTheyWentAndAnythingElseIsNoPicture) {
  const QImage picture = translucentPicture();
  const QByteArray stored = raw::encode(picture);
  // A header of 16 bytes and four bytes for each of the 15 pixels make 76.
  ASSERT_EQ(stored.size(), 16 + 5 * 3 * 4);
  // Both sides are brought to one format, as QImage compares formats too. It is the premultiplied
  // one because converting back from it rounds colours at partial alpha.
  EXPECT_EQ(raw::decode(stored).convertToFormat(QImage::Format_ARGB32_Premultiplied),
            picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));

  // Builds data whose stated size and real length can disagree. Width goes to byte 8 and height to
  // byte 12, both little-endian, and the first eight bytes stay valid so that only the size can be
  // the reason for refusal. Calling data() detaches the copy, so stored keeps its own header.
  const auto withSize = [&](quint32 w, quint32 h, qsizetype pixelBytes) {
    QByteArray data = stored.left(16);
    qToLittleEndian(w, data.data() + 8);
    qToLittleEndian(h, data.data() + 12);
    return data + QByteArray(pixelBytes, '\x7f');
  };
  QByteArray otherMagic = stored;
  otherMagic[0] = 'X';
  // The last row is aimed at 32-bit arithmetic: 0xffffffff times itself wraps round to 1, and 1 *
  // 4 would match the four pixel bytes given. The row before it claims 40,000,000,000 bytes and
  // brings 64.
  const struct {
    const char* what;
    QByteArray data;
  } notPictures[] = {
      {"nothing", {}},
      {"a header cut short", stored.left(12)},
      {"another magic", otherMagic},
      {"a row missing", stored.chopped(5 * 4)},
      {"a byte too many", stored + '\0'},
      {"no width", withSize(0, 3, 0)},
      {"too large to be ours", withSize(100000, 100000, 64)},
      {"a size that overflows 32 bits", withSize(0xffffffffu, 0xffffffffu, 4)},
  };
  for (const auto& c : notPictures) EXPECT_TRUE(raw::decode(c.data).isNull()) << c.what;
}

// The pixels beside a PNG are what is shown; pixels that are not a picture leave the PNG to be read.
TEST(Images, PixelsBesideThePngAreReadInsteadOfDecodingIt) {
  testing::TestImages images;
  images.add("pixelsTest.png", Qt::red, {5, 3});
  images.add("brokenPixelsTest.png", Qt::blue, {4, 4});
  // The raw file has the base name of the PNG and the ending .rgba. Its colours are nothing like
  // the red PNG, so the result tells which of the two was read.
  QFile pixels(images.dir.filePath("pixelsTest.rgba"));
  ASSERT_TRUE(pixels.open(QIODevice::WriteOnly));
  pixels.write(raw::encode(translucentPicture()));
  // Closing writes out the buffered bytes before imageNamed opens the file.
  pixels.close();
  QFile broken(images.dir.filePath("brokenPixelsTest.rgba"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // One byte short is enough for decode to refuse it. These pixels are 5 by 3 and the PNG is 4 by
  // 4, so the size alone shows that the PNG was used.
  broken.write(raw::encode(translucentPicture()).chopped(1));
  broken.close();

  EXPECT_EQ(imageNamed("pixelsTest").toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            translucentPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied));
  const QPixmap fallback = imageNamed("brokenPixelsTest.png");
  EXPECT_EQ(fallback.size(), QSize(4, 4));
  EXPECT_EQ(fallback.toImage().pixelColor(1, 1), QColor(Qt::blue));
}

TEST(Images, SoundIsFoundByItsBaseNameAsAPlayableUrl) {
  QTemporaryDir dir;
  addSoundSearchPath(dir.path());
  QFile wav(dir.filePath("test-chime.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  // Four bytes are no playable sound, but they are enough here, since the lookup is by file name.
  wav.write("RIFF");
  wav.close();
  // The ending asked for is not the one on disk: "test-chime.caf" and the bare name both lead to
  // the .wav file.
  const QString url = soundFileNamed("test-chime.caf");
  EXPECT_EQ(QUrl(url), QUrl::fromLocalFile(dir.filePath("test-chime.wav")));
  EXPECT_EQ(soundFileNamed("test-chime"), url);
  EXPECT_TRUE(soundFileNamed("no-such-sound.caf").isEmpty());
  EXPECT_TRUE(soundFileNamed("").isEmpty());
}

}  // namespace
}  // namespace bedwise::platform
