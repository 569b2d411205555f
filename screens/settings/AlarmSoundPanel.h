#pragma once
// The settings screen's card on the alarm's sound: which sound (the chime, beeps, bells or a sound
// file on this computer), how long it takes to rise from quiet to full (0 to 60 seconds), and
// "Test alarm", which plays it as it would ring. The sound and the rise are the person's and are
// saved with the screen's Save; the file's path is this computer's and is kept at once.
#include <QFrame>
#include <QPointer>

#include "record/AlarmSettings.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace bedwise::platform {
class Stepper;
}

namespace bedwise::screens {

class AlarmSituation;

class AlarmSoundPanel : public QFrame {
  Q_OBJECT

 public:
  explicit AlarmSoundPanel(AlarmSituation* situation, QWidget* parent = nullptr);

  void display(const record::AlarmSettings& settings);
  std::int32_t sound() const;
  std::int32_t riseSeconds() const { return rise_; }

  QComboBox* soundChoice() const { return choice_; }
  QLabel* fileLabel() const { return file_; }
  QPushButton* chooseFileButton() const { return chooseFile_; }
  platform::Stepper* riseStepper() const { return riseStepper_; }
  QLabel* riseLabel() const { return riseLabel_; }
  QPushButton* testButton() const { return test_; }
  QLabel* statusLabel() const { return status_; }

 signals:
  // The person changed the sound, its file or its rise (not display()).
  void edited();

 public slots:
  // A file picked in the file dialog (or by a test): kept when the alarm can play it.
  void chooseFile(const QString& path);

 private:
  void askForFile();
  void showFile();
  void showRise();
  void showTest();

  QPointer<AlarmSituation> situation_;
  QComboBox* choice_ = nullptr;
  QLabel* file_ = nullptr;
  QPushButton* chooseFile_ = nullptr;
  platform::Stepper* riseStepper_ = nullptr;
  QLabel* riseLabel_ = nullptr;
  QPushButton* test_ = nullptr;
  QLabel* status_ = nullptr;
  std::int32_t rise_ = record::AlarmSettings::kFirstLaunchRise;
};

}  // namespace bedwise::screens
