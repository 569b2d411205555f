/*
 * Makes, reads, reshapes and writes alarm sounds as 16-bit PCM. The built-in sounds are computed
 * as a mix of doubles, which toPcm() brings to one common peak; readWav() turns a file's bytes
 * into the same Pcm form. risingPart() repeats such a sound under the gain curve of riseGain(),
 * and wavBytes() puts a Pcm behind a WAV header. The functions share no state, so they can be
 * called in any order.
 */
#include "platform/AlarmTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bedwise::platform::tone {
namespace {

constexpr double kPeak = 0.7 * 32767.0;  // about -3 dBFS, as the bundled chime

// Lowest byte first: 0x44 0xAC reads as 0xAC44, or 44100. The caller must have checked that count
// bytes exist at that position. The cast to unsigned char keeps a byte of 0x80 or more from
// spreading its sign over the higher bits.
std::uint32_t readLe(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

void putLe(std::string& out, std::uint32_t v, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Scales a mix to kPeak and rounds it to samples.
Pcm toPcm(const std::vector<double>& mix, int sampleRate) {
  // Starts just above zero so that a silent mix does not divide by zero below.
  double peak = 1e-9;
  for (const double v : mix) peak = std::max(peak, std::abs(v));
  Pcm pcm;
  pcm.sampleRate = sampleRate;
  pcm.samples.reserve(mix.size());
  for (const double v : mix)
    pcm.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * kPeak / peak, -32767.0, 32767.0))));
  return pcm;
}

// A straight climb over attack seconds, multiplied by an exponential decay counted from the same
// start. With a decay of 1.6, about a fifth is left after one second.
double envelope(double t, double attack, double decay) {
  if (t < 0) return 0;
  return std::min(1.0, t / attack) * std::exp(-decay * t);
}

}  // namespace

// The first test also keeps a rise of zero from reaching the division. Halfway through a 30 second
// rise, x is 0.5 and the gain is 0.05 + 0.95 * 0.25 = 0.2875.
double riseGain(double t, int riseSeconds) {
  if (riseSeconds <= 0 || t >= riseSeconds) return 1.0;
  if (t <= 0) return kQuietestGain;
  const double x = t / riseSeconds;
  return kQuietestGain + (1.0 - kQuietestGain) * x * x;
}

// The length comes from the rise, not the sound: a 2 second sound under a 5 second rise plays two
// and a half times, and the last repeat is cut.
Pcm risingPart(const Pcm& sound, int riseSeconds) {
  Pcm out;
  out.sampleRate = sound.sampleRate;
  out.channels = sound.channels;
  if (riseSeconds <= 0 || sound.samples.empty() || sound.channels <= 0 || sound.sampleRate <= 0) return out;
  const std::size_t frames = static_cast<std::size_t>(riseSeconds) * static_cast<std::size_t>(sound.sampleRate);
  const std::size_t soundFrames = sound.samples.size() / static_cast<std::size_t>(sound.channels);
  // Fewer samples than channels make no whole frame, and the modulo below would divide by zero.
  if (soundFrames == 0) return out;
  out.samples.reserve(frames * static_cast<std::size_t>(sound.channels));
  for (std::size_t f = 0; f < frames; ++f) {
    // Taken once per frame, so the channels of a frame share one gain and the stereo balance
    // holds.
    const double gain = riseGain(static_cast<double>(f) / sound.sampleRate, riseSeconds);
    const std::size_t from = (f % soundFrames) * static_cast<std::size_t>(sound.channels);
    for (int c = 0; c < sound.channels; ++c) {
      const double v = sound.samples[from + static_cast<std::size_t>(c)] * gain;
      out.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0))));
    }
  }
  return out;
}

Pcm beeps() {
  // Four short beeps at 880 Hz, a pause, as a digital alarm clock.
  constexpr int rate = 44100;
  constexpr double seconds = 2.0;
  std::vector<double> mix(static_cast<std::size_t>(seconds * rate), 0.0);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double inBeep = std::fmod(t, 0.25);
    // Beeps start at 0, 0.25, 0.5 and 0.75 seconds and last 0.12 each; the whole second half stays
    // silent.
    if (t >= 1.0 || inBeep >= 0.12) continue;
    // 4 ms edges so no beep clicks.
    const double edge = std::min({1.0, inBeep / 0.004, (0.12 - inBeep) / 0.004});
    mix[i] = edge * std::sin(2 * std::numbers::pi * 880.0 * t);
  }
  return toPcm(mix, rate);
}

Pcm bells() {
  // A descending peal of three soft bells (a fundamental and two partials each).
  constexpr int rate = 44100;
  constexpr double seconds = 3.0;
  struct Strike {
    double start, frequency;
  };
  constexpr Strike strikes[] = {{0.0, 784.0}, {0.5, 659.25}, {1.0, 523.25}};
  std::vector<double> mix(static_cast<std::size_t>(seconds * rate), 0.0);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    for (const Strike& s : strikes) {
      const double u = t - s.start;
      const double e = envelope(u, 0.004, 1.6);
      // Skips a bell that has not been struck yet, for which the envelope is 0.
      if (e <= 0) continue;
      // Phase runs from the bell's own strike, so each begins at zero. Strikes are added, letting
      // earlier bells ring on under later ones.
      mix[i] += e * (std::sin(2 * std::numbers::pi * s.frequency * u) +
                     0.4 * std::sin(2 * std::numbers::pi * 2.01 * s.frequency * u) +
                     0.15 * std::sin(2 * std::numbers::pi * 3.02 * s.frequency * u));
    }
  }
  // The tail fades to silence so the loop joins without a click.
  const std::size_t fade = rate / 5;
  // Walks backwards from the last sample, which is multiplied by 0, over the final fifth of a
  // second.
  for (std::size_t i = 0; i < fade; ++i) mix[mix.size() - 1 - i] *= static_cast<double>(i) / fade;
  return toPcm(mix, rate);
}

// Walks the chunks and returns at the first "data" chunk, so "fmt " has to come before it;
// otherwise format is still 0 and the file is refused. Other chunks are skipped. error may be
// null.
std::optional<Pcm> readWav(std::string_view bytes, std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<Pcm> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() > kLargestSoundFile) return fail("the file is larger than 16 MB");
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return fail("not a WAV file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::size_t size = readLe(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    // The loop condition guarantees that body is within the file, so the subtraction cannot wrap.
    // Passing this check is what keeps the sample reads below in bounds.
    if (size > bytes.size() - body) return fail("the WAV file is cut short");
    if (id == "fmt " && size >= 16) {
      format = static_cast<int>(readLe(bytes, body, 2));
      channels = static_cast<int>(readLe(bytes, body + 2, 2));
      rate = static_cast<int>(readLe(bytes, body + 4, 4));
      bits = static_cast<int>(readLe(bytes, body + 14, 2));
      // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes say PCM.
      if (format == 0xFFFE && size >= 26) format = static_cast<int>(readLe(bytes, body + 24, 2));
    } else if (id == "data") {
      if (format != 1) return fail("the WAV file is compressed; only plain PCM can be played");
      if (channels < 1 || channels > 2) return fail("only mono or stereo WAV files can be played");
      if (rate < 8000 || rate > 192000) return fail("the WAV file's sample rate is unusable");
      if (bits != 8 && bits != 16 && bits != 24) return fail("only 8, 16 or 24-bit WAV files can be played");
      Pcm pcm;
      pcm.sampleRate = rate;
      pcm.channels = channels;
      const std::size_t step = static_cast<std::size_t>(bits / 8);
      // Rounds down, so an incomplete sample at the end is ignored.
      const std::size_t count = size / step;
      pcm.samples.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = body + i * step;
        std::int32_t v = 0;
        if (bits == 8) {
          // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
          // 255 becomes 32512.
          v = (static_cast<std::int32_t>(static_cast<unsigned char>(bytes[p])) - 128) * 256;
        } else if (bits == 16) {
          v = static_cast<std::int16_t>(readLe(bytes, p, 2));
        } else {
          // Moves the 24-bit sign bit to the top of the word, then shifts back with the sign kept,
          // leaving the upper 16 bits: 0x800000 becomes -32768.
          v = static_cast<std::int32_t>(readLe(bytes, p, 3) << 8) >> 16;
        }
        pcm.samples.push_back(static_cast<std::int16_t>(v));
      }
      // Drops a last incomplete frame: 5 stereo samples become 4.
      pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % static_cast<std::size_t>(channels));
      if (pcm.samples.empty()) return fail("the WAV file holds no sound");
      return pcm;
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a chunk of 5 bytes
    // takes up 6.
    at = body + size + (size & 1);
  }
  return fail("the WAV file holds no sound");
}

std::string wavBytes(const Pcm& pcm) {
  const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // Counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
  // chunk's header, then the samples.
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, 16, 4);
  putLe(out, 1, 2);
  putLe(out, static_cast<std::uint32_t>(pcm.channels), 2);
  putLe(out, static_cast<std::uint32_t>(pcm.sampleRate), 4);
  putLe(out, static_cast<std::uint32_t>(pcm.sampleRate * pcm.channels * 2), 4);
  putLe(out, static_cast<std::uint32_t>(pcm.channels * 2), 2);
  putLe(out, 16, 2);
  out += "data";
  putLe(out, dataBytes, 4);
  // Going through uint16_t keeps the two's complement bits: -2 is written as FE FF.
  for (const std::int16_t s : pcm.samples) putLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace bedwise::platform::tone
