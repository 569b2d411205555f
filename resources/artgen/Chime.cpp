#include "artgen/Chime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bedwise::art {
namespace {

struct Strike {
  double start;      // seconds
  double frequency;  // Hz
  double gain;
};

// A bell: a fundamental with a few partials, the higher ones fading faster, and a 5 ms attack so
// that no strike clicks.
double bell(double t, double f) {
  if (t < 0) return 0;
  struct Partial {
    double ratio, gain, decay;
  };
  constexpr Partial partials[] = {{1.0, 1.0, 2.2}, {2.0, 0.32, 3.6}, {2.76, 0.14, 5.5}, {4.07, 0.06, 8.0}};
  double s = 0;
  for (const auto& p : partials) s += p.gain * std::exp(-p.decay * t) * std::sin(2 * M_PI * f * p.ratio * t);
  return s * std::min(1.0, t / 0.005);
}

void putLe(QByteArray& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

QByteArray chimeWav() {
  // A rising E major arpeggio, then the open fifth rung together.
  const Strike strikes[] = {
      {0.00, 659.25, 0.9}, {0.30, 830.61, 0.8}, {0.60, 987.77, 0.8},  {0.90, 1318.51, 0.6},
      {1.60, 659.25, 0.8}, {1.60, 987.77, 0.6}, {1.60, 1318.51, 0.3},
  };
  const double seconds = 3.4;
  const auto n = static_cast<std::size_t>(seconds * kChimeSampleRate);
  std::vector<double> mix(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kChimeSampleRate;
    for (const auto& s : strikes) mix[i] += s.gain * bell(t - s.start, s.frequency);
  }
  // Fade the tail to silence and leave headroom (peak at about -3 dBFS).
  const std::size_t fade = kChimeSampleRate / 5;
  for (std::size_t i = 0; i < fade; ++i) mix[n - 1 - i] *= static_cast<double>(i) / fade;
  double peak = 1e-9;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  const double scale = 0.7 * 32767.0 / peak;

  const auto dataBytes = static_cast<std::uint32_t>(n * 2);
  QByteArray out;
  out.reserve(static_cast<int>(44 + dataBytes));
  out.append("RIFF");
  putLe(out, 36 + dataBytes, 4);
  out.append("WAVEfmt ");
  putLe(out, 16, 4);  // fmt chunk size
  putLe(out, 1, 2);   // PCM
  putLe(out, 1, 2);   // mono
  putLe(out, kChimeSampleRate, 4);
  putLe(out, kChimeSampleRate * 2, 4);  // bytes per second
  putLe(out, 2, 2);                     // block align
  putLe(out, 16, 2);                    // bits per sample
  out.append("data");
  putLe(out, dataBytes, 4);
  for (double v : mix) {
    const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(v * scale, -32768.0, 32767.0)));
    putLe(out, static_cast<std::uint16_t>(sample), 2);
  }
  return out;
}

}  // namespace bedwise::art
