// bedwise-sound: the alarm chime through Qt Multimedia, loaded when a notification first rings.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "app/Modules.h"

namespace {

class EffectPlayer final : public bedwise::app::SoundPlayer {
 public:
  EffectPlayer() { effect_.setVolume(0.9f); }
  void play(const QString& url, int loops) override {
    effect_.stop();
    effect_.setSource(QUrl(url));
    effect_.setLoopCount(loops < 0 ? QSoundEffect::Infinite : loops);
    effect_.play();
  }
  void stop() override { effect_.stop(); }

 private:
  QSoundEffect effect_;
};

}  // namespace

extern "C" Q_DECL_EXPORT bedwise::app::SoundPlayer* bedwise_make_sound_player() { return new EffectPlayer; }

// The default output's description, or nothing when the machine has no sound output.
extern "C" Q_DECL_EXPORT void bedwise_default_audio_output(QString* name) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  *name = device.isNull() ? QString() : device.description();
  if (name->isEmpty() && !device.isNull()) *name = QString::fromUtf8(device.id());
}
