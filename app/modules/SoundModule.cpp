// bedwise-sound: the alarm chime through Qt Multimedia, loaded when a notification first rings.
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
