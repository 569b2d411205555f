#pragma once
// The alarm chime: a few seconds of soft bell tones, synthesized, as a 16-bit PCM mono WAV file.
#include <QByteArray>

namespace bedwise::art {

inline constexpr int kChimeSampleRate = 44100;

// The whole file, header included.
QByteArray chimeWav();

}  // namespace bedwise::art
