#pragma once
// The alarm's sound made ready to play: the chosen sound (the bundled chime, one made by Bedwise or
// the person's WAV file) written as files the sound module plays, and its rising part.
#include <QString>

namespace bedwise::app {

struct AlarmSoundChoice {
  int sound = 0;  // record::AlarmSettings::Sound
  int riseSeconds = 0;
  QString file;  // for AlarmSettings::SoundFile
};

struct PreparedAlarmSound {
  QString loop;    // URL: the sound at full, played in a loop
  QString rising;  // URL: played once first; empty with no rise
  // Why the chosen file is not played (the chime plays instead); empty when it is.
  QString problem;
};

// Writes what is needed into `directory` (made when missing). The chime with no rise needs nothing
// written. A file that cannot be played falls back to the chime, saying why.
PreparedAlarmSound prepareAlarmSound(const AlarmSoundChoice& choice, const QString& directory);

// Whether `path` is a sound file the alarm can play; false with the reason.
bool isPlayableSoundFile(const QString& path, QString* why);

}  // namespace bedwise::app
