/*
 * Runs the switch between a button that shows a time and a picker that edits it. Pressing the time
 * button hides it and shows the selected segment's picker with the set button; the set button,
 * Escape or a change of segment goes back through closePickers. Which widgets are hidden is the
 * only record of being open or closed. The chosen times stay with the owner, asked for through
 * chosenText_ and reported through timeConfirmed.
 */
#include "screens/TimeChooser.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Accessibility.h"
#include "platform/SegmentedControl.h"
#include "platform/TimePicker.h"

namespace bedwise::screens {

namespace {

// Gives a hidden picker owned by `parent`. The accessible name arrives as an untranslated literal
// and is translated here in TimeChooser's context, so callers mark it with QT_TR_NOOP.
platform::TimePicker* makePicker(QWidget* parent, const char* name, const char* accessibleName, QTime start) {
  auto* picker = new platform::TimePicker(parent);
  picker->setObjectName(QString::fromLatin1(name));
  picker->setAccessibleName(TimeChooser::tr(accessibleName));
  picker->setAlignment(Qt::AlignCenter);
  picker->setMinimumHeight(48);
  picker->setTime(start);
  picker->hide();
  return picker;
}

}  // namespace

TimeChooser::TimeChooser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("timeChooser"));
  auto* column = new QVBoxLayout(this);
  column_ = column;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  segmentRow_ = new QHBoxLayout();
  segmentRow_->setSpacing(8);
  sleepWakeController_ = new platform::SegmentedControl(this);
  sleepWakeController_->setObjectName(QStringLiteral("sleepWakeController"));
  sleepWakeController_->setSegments({tr("BED TIME"), tr("WAKE TIME")});
  sleepWakeController_->setAccessibleName(tr("Time to set"));
  sleepWakeController_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sleepWakeController_->setSelectedSegmentIndex(kBedtime);
  segmentRow_->addWidget(sleepWakeController_, 1);
  column->addLayout(segmentRow_);

  timeButton_ = new QPushButton(prompt(kSetWakePrompt), this);
  timeButton_->setObjectName(QStringLiteral("timeButton"));
  timeButton_->setMinimumHeight(48);
  // The name says what the button is and stays; the time or prompt it shows is its description.
  timeButton_->setAccessibleName(tr("Chosen time"));
  column->addWidget(timeButton_);

  setButton_ = new QPushButton(tr("SET"), this);
  setButton_->setObjectName(QStringLiteral("setButton"));
  setButton_->setAccessibleName(tr("Set"));
  setButton_->setAccessibleDescription(tr("Confirms the picked time"));
  setButton_->hide();
  column->addWidget(setButton_);

  titleTimeButton(prompt(kSetWakePrompt));
  connect(sleepWakeController_, &platform::SegmentedControl::segmentPushed, this,
          [this] { sleepWakeControllerPushed(); });
  connect(timeButton_, &QPushButton::clicked, this, [this] { timeButtonPushed(); });
  connect(setButton_, &QPushButton::clicked, this, [this] { setButtonPushed(); });
}

platform::TimePicker* TimeChooser::picker(int segment) const {
  // A reference to the member pointer, so the assignment below stores the new picker and later
  // calls return the same one. The members are mutable because the const getters end up here too.
  platform::TimePicker*& made = segment == kBedtime ? sleepTimePicker_ : wakeTimePicker_;
  if (made) return made;
  auto* self = const_cast<TimeChooser*>(this);
  platform::TimePicker* other = segment == kBedtime ? wakeTimePicker_ : sleepTimePicker_;
  made = segment == kBedtime ? makePicker(self, "sleepTimePicker", QT_TR_NOOP("Bedtime picker"), QTime(23, 0))
                             : makePicker(self, "wakeTimePicker", QT_TR_NOOP("Wake time picker"), QTime(7, 0));
  // Between the time button and the set button, on screen and in the keyboard's order.
  column_->insertWidget(column_->indexOf(setButton_), made);
  // The second picker goes after the first, whichever was made first: with the bedtime picker
  // there already, the order becomes time button, bedtime, wake time, set button.
  setTabOrder(other ? static_cast<QWidget*>(other) : timeButton_, made);
  setTabOrder(made, setButton_);
  return made;
}

bool TimeChooser::pickerOpen() const {
  // isHidden() tells whether the picker itself was hidden; isVisible() would also be false while
  // the window around it is not shown.
  return (sleepTimePicker_ && !sleepTimePicker_->isHidden()) || (wakeTimePicker_ && !wakeTimePicker_->isHidden());
}

int TimeChooser::selectedSegment() const { return sleepWakeController_->selectedSegmentIndex(); }

void TimeChooser::setChosenText(std::function<std::optional<QString>(int)> chosenText) {
  chosenText_ = std::move(chosenText);
}

bool TimeChooser::closePickers(bool focusTimeButton) {
  // Read before anything is hidden, since the answer afterwards is always false; keyPressEvent
  // relies on it to know whether Escape did something.
  const bool wasOpen = pickerOpen();
  // The time button takes the focus before the set button hides, so it never passes on to the
  // controls below (on the home screen SLEEP NOW, where a second Space would start sleep mode).
  timeButton_->show();
  if (wasOpen && focusTimeButton) timeButton_->setFocus(Qt::OtherFocusReason);
  if (sleepTimePicker_) sleepTimePicker_->hide();
  if (wakeTimePicker_) wakeTimePicker_->hide();
  setButton_->hide();
  return wasOpen;
}

void TimeChooser::keyPressEvent(QKeyEvent* event) {
  // Escape closes an open picker without confirming; with none open the key is the screen's.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && closePickers(true)) return;
  QWidget::keyPressEvent(event);
}

void TimeChooser::sleepWakeControllerPushed() {
  closePickers();
  const int segment = selectedSegment();
  if (segment != kBedtime && segment != kWakeTime) return;
  // Without a callback, or when it has no text for this segment, the button falls back to the
  // segment's prompt.
  const std::optional<QString> chosen = chosenText_ ? chosenText_(segment) : std::nullopt;
  titleTimeButton(chosen ? *chosen : prompt(segment == kWakeTime ? kSetWakePrompt : kSetBedPrompt));
}

void TimeChooser::selectSegment(int segment) {
  sleepWakeController_->setSelectedSegmentIndex(segment);
  sleepWakeControllerPushed();
}

void TimeChooser::timeButtonPushed() {
  timeButton_->hide();
  setButton_->show();
  platform::TimePicker* open = picker(selectedSegment() == kBedtime ? kBedtime : kWakeTime);
  open->show();
  open->setFocus(Qt::OtherFocusReason);  // the keyboard goes on where the time is picked
}

void TimeChooser::setButtonPushed() {
  // The chooser is back in its closed state before timeConfirmed goes out, so a receiver can
  // retitle the button or select another segment. The time is then read from the hidden picker.
  closePickers(true);
  const int segment = selectedSegment();
  QTime picked;
  // A picker not yet made is made by this call and gives its start time, 23:00 for bedtime or 7:00
  // for wake time.
  if (segment == kBedtime || segment == kWakeTime) picked = picker(segment)->time();
  emit timeConfirmed(segment, picked);
}

void TimeChooser::timeSettingNextAction(bool bedtimeChosen, bool wakeTimeChosen) {
  if (!bedtimeChosen) {
    sleepWakeController_->setSelectedSegmentIndex(kBedtime);
    titleTimeButton(prompt(kSetBedPrompt));
  }
  // Not an else: with neither time chosen both blocks run, and the later one decides the segment
  // and the title.
  if (!wakeTimeChosen) {
    sleepWakeController_->setSelectedSegmentIndex(kWakeTime);
    titleTimeButton(prompt(kSetWakePrompt));
  }
}

void TimeChooser::titleTimeButton(const QString& title) { platform::showValue(timeButton_, title); }

}  // namespace bedwise::screens
