#pragma once
// The alarm's sound as samples: the sounds to choose from, a person's WAV file read, and the rise
// from quiet to full over the first seconds. Plain C++ on 16-bit PCM; what plays it is the sound
// module (app/start/Modules.h), which plays the rising part once and then the sound in a loop at full.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bedwise::platform::tone {

struct Pcm {
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved by channel
  double seconds() const { return samples.empty() ? 0.0 : static_cast<double>(samples.size()) / channels / sampleRate; }
};

// Where the rise starts: quiet but heard.
inline constexpr double kQuietestGain = 0.05;
// The largest file read as an alarm sound.
inline constexpr std::size_t kLargestSoundFile = 16 * 1024 * 1024;

// The gain at `t` seconds into the alarm: from kQuietestGain up to 1 at riseSeconds (a square curve,
// so that the loudness heard rises evenly), 1 after it; 1 throughout with no rise.
double riseGain(double t, int riseSeconds);

// The sound repeated over the rise, each sample scaled by riseGain at its time: what plays first.
// Empty when riseSeconds is 0 or the sound is empty.
Pcm risingPart(const Pcm& sound, int riseSeconds);

// The two sounds made here besides the bundled chime (a few seconds each, peak well under full scale).
Pcm beeps();
Pcm bells();

// A RIFF WAVE file of PCM (8, 16 or 24 bits, 1 or 2 channels) as 16-bit samples; nothing with the
// reason for anything else (compressed, damaged, too large).
std::optional<Pcm> readWav(std::string_view bytes, std::string* error);
std::string wavBytes(const Pcm& pcm);

}  // namespace bedwise::platform::tone
