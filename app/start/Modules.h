#pragma once
// Parts that start-up does not need live in modules loaded on first use, so that their libraries
// (the audio stack, libcurl and TLS) are not mapped and relocated before the first frame:
//   bedwise-sound  plays the alarm chime with QSoundEffect
//   bedwise-curl   the HTTPS transport for a remote record service
// Looked up in $BEDWISE_MODULE_DIR, beside the program (the build tree) and in the module directory
// relative to the program (an installed copy, wherever it was unpacked).
#include <QString>

#include <memory>

namespace bedwise::wire {
class Transport;
}

namespace bedwise::app {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  static constexpr int kLoopForever = -1;
  // url as platform::soundFileNamed gives it ("qrc:/sounds/alarm-clock-sound.wav"); loops is a
  // count, or kLoopForever to play until stop().
  virtual void play(const QString& url, int loops) = 0;
  // Plays `rising` once, then `loop` until stop(): the alarm rising from quiet, then at full.
  virtual void playRising(const QString& rising, const QString& loop) = 0;
  virtual void stop() = 0;
};

// Null with a reason when the module cannot be loaded.
std::unique_ptr<SoundPlayer> loadSoundPlayer(QString* error);
// caFile: the certificate authorities trusted for the record service (PEM); empty: the system's.
std::shared_ptr<wire::Transport> loadCurlTransport(const QString& caFile, QString* error);
// The name of the sound device the alarm plays on (Qt Multimedia's default output, asked through the
// sound module); empty when there is none or the module cannot be loaded: the alarm would be silent.
QString defaultAudioOutput();

}  // namespace bedwise::app
