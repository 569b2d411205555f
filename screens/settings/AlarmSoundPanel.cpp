/*
 * Builds the card for the alarm's sound and rise time and keeps its controls in step with each
 * other. display() loads settings into the controls, the handlers read the person's choices back
 * through sound() and rise_, and edited() tells the owner that there is something to save. A sound
 * file takes a longer path: the AlarmSituation is asked to keep it and may refuse with a reason,
 * which the card shows. Without an AlarmSituation the card offers the built-in sounds only, with
 * no file entry and no test button.
 */
#include "screens/settings/AlarmSoundPanel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/Stepper.h"
#include "screens/AccessibleText.h"
#include "screens/AlarmSituation.h"

namespace bedwise::screens {

AlarmSoundPanel::AlarmSoundPanel(AlarmSituation* situation, QWidget* parent) : QFrame(parent), situation_(situation) {
  setObjectName(QStringLiteral("alarmSoundCard"));
  // The style rules find their widgets by object name, so the names set below must stay as they
  // are written here.
  setStyleSheet(
      QStringLiteral("#alarmSoundCard { background-color: #13214a; border-radius: 14px; }"
                     "#alarmSoundCaption { font-weight: 700; }"
                     "#riseLabel { font-size: 13pt; color: #f5d67b; }"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 14, 16, 16);
  layout->setHorizontalSpacing(12);
  layout->setVerticalSpacing(8);
  auto* caption = new QLabel(tr("Alarm sound"), this);
  caption->setObjectName(QStringLiteral("alarmSoundCaption"));
  layout->addWidget(caption, 0, 0, 1, 2);

  choice_ = new QComboBox(this);
  choice_->setObjectName(QStringLiteral("alarmSoundChoice"));
  choice_->setAccessibleName(tr("Alarm sound"));
  //: The alarm sounds to choose from
  choice_->addItem(tr("Chime"), record::AlarmSettings::Chime);
  choice_->addItem(tr("Beeps"), record::AlarmSettings::Beeps);
  choice_->addItem(tr("Bells"), record::AlarmSettings::Bells);
  // The path of a sound file is held by the situation, so without one this entry would have
  // nothing to play.
  if (situation_) choice_->addItem(tr("A sound file"), record::AlarmSettings::SoundFile);
  layout->addWidget(choice_, 1, 0, 1, 2);

  file_ = new QLabel(this);
  file_->setObjectName(QStringLiteral("alarmSoundFileLabel"));
  file_->setWordWrap(true);
  file_->setAccessibleName(tr("Alarm sound file"));
  chooseFile_ = new QPushButton(tr("Choose a sound file…"), this);
  chooseFile_->setObjectName(QStringLiteral("chooseSoundFileButton"));
  chooseFile_->setAccessibleName(tr("Choose a sound file"));
  layout->addWidget(file_, 2, 0);
  layout->addWidget(chooseFile_, 2, 1);

  auto* riseCaption = new QLabel(tr("Rises from quiet to full over"), this);
  riseLabel_ = new QLabel(this);
  riseLabel_->setObjectName(QStringLiteral("riseLabel"));
  riseLabel_->setAccessibleName(tr("Alarm rise time"));
  riseStepper_ = new platform::Stepper(this);
  riseStepper_->setObjectName(QStringLiteral("riseStepper"));
  riseStepper_->setAccessibleName(tr("Alarm rise time"));
  riseStepper_->setMinimum(0);
  riseStepper_->setMaximum(record::AlarmSettings::kLongestRise);
  riseStepper_->setStepValue(5);
  riseStepper_->setMaximumSize(120, 40);
  layout->addWidget(riseCaption, 3, 0);
  layout->addWidget(riseLabel_, 4, 0);
  layout->addWidget(riseStepper_, 3, 1, 2, 1);

  test_ = new QPushButton(this);
  test_->setObjectName(QStringLiteral("testAlarmButton"));
  test_->setMinimumHeight(40);
  layout->addWidget(test_, 5, 0, 1, 2);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("alarmSoundStatus"));
  status_->setWordWrap(true);
  status_->setAccessibleName(tr("Alarm sound file"));
  status_->hide();
  layout->addWidget(status_, 6, 0, 1, 2);

  // This signal also comes when display() sets the index, so it only redraws. It drops an old
  // refusal, which no longer concerns the sound now chosen.
  connect(choice_, &QComboBox::currentIndexChanged, this, [this] {
    status_->hide();
    showFile();
  });
  // activated comes only from the person's own choice, not from setCurrentIndex(). Emitting
  // edited() from the handler above instead would save settings that had only just been loaded.
  connect(choice_, &QComboBox::activated, this, [this] { emit edited(); });
  connect(chooseFile_, &QPushButton::clicked, this, &AlarmSoundPanel::askForFile);
  connect(riseStepper_, &platform::Stepper::valuePushed, this, [this] {
    rise_ = static_cast<std::int32_t>(riseStepper_->value());
    showRise();
    emit edited();
  });
  // Plays what the card shows now, taken from the controls and not from a record.
  connect(test_, &QPushButton::clicked, this, [this] {
    if (!situation_) return;
    situation_->testAlarm(sound(), rise_, situation_->soundFile());
    showTest();
  });
  if (situation_) connect(situation_, &AlarmSituation::changed, this, &AlarmSoundPanel::showTest);
  test_->setVisible(situation_ != nullptr);
  // Must come last: it fills the combo box, the rise label, the file row and the test button,
  // which all have to exist by then.
  display({});
}

// A sound number with no entry in the list gives index -1 and shows the first entry, the chime.
// showFile() is called here as well because setCurrentIndex() sends no signal when the index stays
// the same.
void AlarmSoundPanel::display(const record::AlarmSettings& settings) {
  const int index = choice_->findData(settings.sound);
  choice_->setCurrentIndex(index < 0 ? 0 : index);
  rise_ = settings.riseSeconds;
  riseStepper_->setValue(rise_);
  showRise();
  showFile();
  showTest();
}

std::int32_t AlarmSoundPanel::sound() const { return choice_->currentData().toInt(); }

// A rise of 0 reads "at once"; 25 reads "25 s".
void AlarmSoundPanel::showRise() { showValue(riseLabel_, rise_ == 0 ? tr("at once") : tr("%n s", nullptr, rise_)); }

void AlarmSoundPanel::showFile() {
  // situation_ is a QPointer and turns null if the situation is destroyed, so it is tested at each
  // use. The early return below relies on this test before the path is read.
  const bool file = sound() == record::AlarmSettings::SoundFile && situation_;
  file_->setVisible(file);
  chooseFile_->setVisible(file);
  if (!file) return;
  const QString path = situation_->soundFile();
  showValue(file_, path.isEmpty() ? tr("No file chosen yet: the chime rings.") : QFileInfo(path).fileName());
}

void AlarmSoundPanel::showTest() {
  const bool testing = situation_ && situation_->isTesting();
  test_->setText(testing ? tr("Stop the test") : tr("&Test alarm"));
  // The button's text carries an & for its keyboard shortcut; the accessible name is set apart so
  // that it is read without it.
  test_->setAccessibleName(testing ? tr("Stop the test") : tr("Test alarm"));
}

void AlarmSoundPanel::askForFile() {
  //: The file dialog's filter: only WAV files can be played
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Alarm sound file"), QString(), tr("WAV sound files (*.wav *.WAV)"));
  // A cancelled dialog returns an empty path and leaves everything as it was.
  if (!path.isEmpty()) chooseFile(path);
}

// A refused file leaves the choice untouched and emits nothing; only the reason appears. An
// accepted one is already with the situation when edited() goes out, so the listener has just the
// sound and the rise to save.
void AlarmSoundPanel::chooseFile(const QString& path) {
  if (!situation_) return;
  QString why;
  if (!situation_->setSoundFile(path, &why)) {
    //: %1 is the reason, e.g. "the WAV file is compressed; only plain PCM can be played"
    showValue(status_, tr("This file cannot be the alarm: %1.").arg(why));
    status_->show();
    return;
  }
  status_->hide();
  showFile();
  emit edited();
}

}  // namespace bedwise::screens
