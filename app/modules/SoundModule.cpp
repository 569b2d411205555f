// bedwise-sound: the alarm chime through Qt Multimedia, loaded when a notification first rings.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "app/start/Modules.h"

namespace {

class EffectPlayer final : public bedwise::app::SoundPlayer {
 public:
  EffectPlayer() {
    effect_.setVolume(0.9f);
    loop_.setVolume(0.9f);
    // The rising part ended by itself: the sound goes on at full, already loaded.
    QObject::connect(&effect_, &QSoundEffect::playingChanged, &effect_, [this] {
      if (!effect_.isPlaying() && rising_) {
        rising_ = false;
        loop_.play();
      }
    });
  }
  void play(const QString& url, int loops) override {
    stop();
    effect_.setSource(QUrl(url));
    effect_.setLoopCount(loops < 0 ? QSoundEffect::Infinite : loops);
    effect_.play();
  }
  void playRising(const QString& rising, const QString& loop) override {
    stop();
    loop_.setSource(QUrl(loop));
    loop_.setLoopCount(QSoundEffect::Infinite);
    effect_.setSource(QUrl(rising));
    effect_.setLoopCount(1);
    rising_ = true;
    effect_.play();
  }
  void stop() override {
    rising_ = false;
    effect_.stop();
    loop_.stop();
  }

 private:
  QSoundEffect effect_;
  QSoundEffect loop_;
  bool rising_ = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT bedwise::app::SoundPlayer* bedwise_make_sound_player() { return new EffectPlayer; }

// The default output's description, or nothing when the machine has no sound output.
extern "C" Q_DECL_EXPORT void bedwise_default_audio_output(QString* name) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  *name = device.isNull() ? QString() : device.description();
  if (name->isEmpty() && !device.isNull()) *name = QString::fromUtf8(device.id());
}
