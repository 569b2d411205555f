// The alarm's sound as samples: every sound to choose from rises from quiet to full over the chosen
// time without ever clipping, and a person's WAV file is read or refused with a reason.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/AlarmTone.h"

namespace bedwise::platform::tone {
namespace {

Pcm chime() {
  QFile f(QStringLiteral(":/sounds/alarm-clock-sound.wav"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  std::string why;
  auto pcm = readWav(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why);
  EXPECT_TRUE(pcm.has_value()) << why;
  return pcm.value_or(Pcm{});
}

TEST(AlarmToneTest, EverySoundRisesFromQuietToFullOverTheChosenTimeAndNeverClips) {
  struct Case {
    const char* name;
    Pcm sound;
  };
  const Case sounds[] = {{"chime", chime()}, {"beeps", beeps()}, {"bells", bells()}};
  for (const Case& s : sounds) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.sound.seconds(), 1.0);
    const auto soundPeak = *std::max_element(s.sound.samples.begin(), s.sound.samples.end(),
                                             [](int a, int b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(soundPeak), 32767) << "headroom in the sound itself";
    for (const int rise : {10, 30, 60}) {
      SCOPED_TRACE(rise);
      const Pcm rising = risingPart(s.sound, rise);
      EXPECT_EQ(rising.samples.size(), static_cast<std::size_t>(rise * s.sound.sampleRate * s.sound.channels));
      // Each stretch as long as the sound is louder than the one before: it rises as a whole,
      // whatever the sound does within itself. Compared over the sound's own length.
      const std::size_t span = s.sound.samples.size();
      std::vector<int> peaks;
      for (std::size_t at = 0; at + span <= rising.samples.size(); at += span) {
        int peak = 0;
        for (std::size_t i = at; i < at + span; ++i)
          peak = std::max(peak, std::abs(static_cast<int>(rising.samples[i])));
        if (!peaks.empty()) {
          EXPECT_GT(peak, peaks.back()) << "at sample " << at;
        }
        peaks.push_back(peak);
      }
      ASSERT_GE(peaks.size(), 2u);
      // Starts quiet, comes near the sound's full level by its end (the last stretch as long as the
      // sound), and no sample ever reaches full scale.
      EXPECT_LT(peaks.front(), std::abs(soundPeak) / 5);
      int lastPeak = 0;
      for (std::size_t i = rising.samples.size() - span; i < rising.samples.size(); ++i)
        lastPeak = std::max(lastPeak, std::abs(static_cast<int>(rising.samples[i])));
      EXPECT_GT(lastPeak, std::abs(soundPeak) / 2);
      for (const std::int16_t v : rising.samples) ASSERT_LT(std::abs(static_cast<int>(v)), 32767);
    }
    EXPECT_TRUE(risingPart(s.sound, 0).samples.empty()) << "no rise: the sound at full from the start";
  }
}

TEST(AlarmToneTest, TheGainCurveRisesFromQuietToFull) {
  struct Case {
    double t;
    int rise;
    double gain;
  };
  for (const Case& c : {Case{0, 30, kQuietestGain}, Case{15, 30, kQuietestGain + (1 - kQuietestGain) * 0.25},
                        Case{30, 30, 1.0}, Case{90, 30, 1.0}, Case{0, 0, 1.0}, Case{-1, 10, kQuietestGain}})
    EXPECT_DOUBLE_EQ(riseGain(c.t, c.rise), c.gain) << c.t << " s of " << c.rise;
}

TEST(AlarmToneTest, APersonsWavFileIsReadInItsFormatOrRefusedWithAReason) {
  Pcm stereo;
  stereo.sampleRate = 22050;
  stereo.channels = 2;
  stereo.samples = {0, 100, -100, 32767, -32768, 5};
  const std::string written = wavBytes(stereo);
  std::string why;
  const auto read = readWav(written, &why);
  ASSERT_TRUE(read.has_value()) << why;
  EXPECT_EQ(read->sampleRate, 22050);
  EXPECT_EQ(read->channels, 2);
  EXPECT_EQ(read->samples, stereo.samples);

  // 8-bit: unsigned around 128.
  std::string eight = written;
  eight[34] = 8;  // bits per sample
  const auto eightBit = readWav(eight, &why);
  ASSERT_TRUE(eightBit.has_value()) << why;
  EXPECT_EQ(eightBit->samples.size(), 12u);
  EXPECT_EQ(eightBit->samples.front(), -32768);  // the byte 0x00 is the lowest 8-bit level
  struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string compressed = written;
  compressed[20] = 3;  // IEEE float
  std::string cut = written.substr(0, written.size() - 4);
  std::string mono3 = written;
  mono3[22] = 3;  // three channels
  const Bad bad[] = {
      {"empty", "", "not a WAV file"},
      {"text", "hello, this is not a sound", "not a WAV file"},
      {"float", compressed, "the WAV file is compressed; only plain PCM can be played"},
      {"cut short", cut, "the WAV file is cut short"},
      {"three channels", mono3, "only mono or stereo WAV files can be played"},
      {"too large", std::string(kLargestSoundFile + 1, 'R'), "the file is larger than 16 MB"},
  };
  for (const Bad& b : bad) {
    why.clear();
    EXPECT_FALSE(readWav(b.bytes, &why).has_value()) << b.name;
    EXPECT_EQ(why, b.reason) << b.name;
  }
}

}  // namespace
}  // namespace bedwise::platform::tone
