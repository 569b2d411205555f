#pragma once
// The bedtime/wake-time chooser the home screen and the night editor share: a segmented control
// (bedtime, wake time), a time button that shows the chosen time or a prompt and opens the picker
// of the selected segment, the two time pickers and a set button that confirms the picked time.
// What a confirmed time means is the screen's; the chooser only shows and forwards.
#include <functional>
#include <optional>

#include <QString>
#include <QTime>
#include <QWidget>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/SegmentedControl.h"
#include "platform/TimePicker.h"

namespace bedwise::screens {

class TimeChooser : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBedtime = 0;
  static constexpr int kWakeTime = 1;
  // Translated where shown (prompt()).
  static constexpr const char* kSetBedPrompt = QT_TRANSLATE_NOOP("bedwise::screens::TimeChooser", "SET BED TIME");
  static constexpr const char* kSetWakePrompt = QT_TRANSLATE_NOOP("bedwise::screens::TimeChooser", "SET WAKE TIME");
  // A prompt in the person's language.
  static QString prompt(const char* text) { return tr(text); }

  explicit TimeChooser(QWidget* parent = nullptr);

  platform::SegmentedControl* sleepWakeController() const { return sleepWakeController_; }
  QPushButton* timeButton() const { return timeButton_; }
  // The pickers are made when first asked for (opened, read or set): a screen shows without them.
  platform::TimePicker* sleepTimePicker() const { return picker(kBedtime); }
  platform::TimePicker* wakeTimePicker() const { return picker(kWakeTime); }
  QPushButton* setButton() const { return setButton_; }
  // The row of the segmented control, for controls a screen puts beside it.
  QHBoxLayout* segmentRow() const { return segmentRow_; }

  int selectedSegment() const;
  // The text the time button shows for a segment whose time is chosen; nothing while it is not.
  void setChosenText(std::function<std::optional<QString>(int segment)> chosenText);

  // The person switched segments (or an icon chose one): the button shows that segment's time or
  // its prompt, the pickers close.
  void sleepWakeControllerPushed();
  void selectSegment(int segment);  // then as sleepWakeControllerPushed
  // Opens the picker of the selected segment (the bedtime's for segment 0, else the wake time's).
  void timeButtonPushed();
  // Closes the pickers and sends timeConfirmed with the selected segment and its picked time.
  void setButtonPushed();
  // Pickers closed, the time button shown (with focusTimeButton it takes the focus when a picker
  // was open). False when none was open.
  bool closePickers(bool focusTimeButton = false);
  // Selects the segment still to be chosen and prompts for it; the wake time's prompt wins when
  // neither is chosen. With both chosen the selection and the title stay.
  void timeSettingNextAction(bool bedtimeChosen, bool wakeTimeChosen);
  void titleTimeButton(const QString& title);
  // A picker is open: a time is being chosen.
  bool pickerOpen() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape closes an open picker

 signals:
  // segment is kBedtime, kWakeTime or SegmentedControl::kNoSegment (then time is null).
  void timeConfirmed(int segment, QTime time);

 private:
  platform::TimePicker* picker(int segment) const;

  platform::SegmentedControl* sleepWakeController_;
  QVBoxLayout* column_;
  QHBoxLayout* segmentRow_;
  QPushButton* timeButton_;
  mutable platform::TimePicker* sleepTimePicker_ = nullptr;
  mutable platform::TimePicker* wakeTimePicker_ = nullptr;
  QPushButton* setButton_;
  std::function<std::optional<QString>(int)> chosenText_;
};

}  // namespace bedwise::screens
