#pragma once
// What this computer does for the alarm, as the settings screen shows it and changes it: whether it
// can wake the machine from sleep, which sound device it plays on, whether Bedwise starts at login
// to ring it. Things of this machine, not of the person's record: the application provides them
// (app/AlarmCare), the screen only shows them and forwards the switch.
#include <QObject>
#include <QString>

namespace bedwise::screens {

class AlarmSituation : public QObject {
  Q_OBJECT

 public:
  enum class Wake {
    Unknown,  // still asking the desktop
    Yes,      // the desktop's power manager wakes the machine for the alarm
    No,       // nothing here can wake it: the alarm rings only while the machine is awake
  };
  Q_ENUM(Wake)

  using QObject::QObject;

  virtual Wake wakesFromSleep() const = 0;
  // The sound device the alarm plays on; empty when there is none (the alarm would be silent).
  virtual QString soundDevice() const = 0;
  // Whether Bedwise starts at this person's login (their own autostart entry).
  virtual bool runsAtLogin() const = 0;
  // Writes or removes the entry; false with a reason.
  virtual bool setRunsAtLogin(bool on, QString* error) = 0;
  // Plays the alarm as it rings (sound and rise time as given), through its rise and a few seconds
  // at full; again stops it. changed() is sent when it ends.
  virtual void testAlarm(int sound, int riseSeconds, const QString& soundFile) = 0;
  virtual bool isTesting() const = 0;
  // The person's sound file on this computer (a path of this machine, kept here, not in the record).
  virtual QString soundFile() const = 0;
  // Keeps `path` as the sound file when the alarm can play it; false with the reason.
  virtual bool setSoundFile(const QString& path, QString* error) = 0;

 signals:
  // Something shown changed (the power manager came or went, a sound device was found).
  void changed();
};

}  // namespace bedwise::screens
