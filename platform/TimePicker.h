#pragma once
// A time picker: the person chooses a time of day on the clock of their locale ("9:05 PM" or
// "21:05", hours and minutes, wrapping past midnight) on a day the picker keeps, stepping the hours
// and minutes or typing a time as they would write it ("22", "22:30", "10:30 pm": see
// clocktext::parseTime). The screens decide which day a picked time means.
#include <QTimeEdit>

#include "time/Date.h"

namespace bedwise::platform {

class TimePicker : public QTimeEdit {
  Q_OBJECT
  // What assistive technology reads and sets as the picker's value: minutes after midnight, 0..1439
  // (its text, the time on the person's clock, is read too).
  Q_PROPERTY(int value READ minutesOfDay WRITE setMinutesOfDay)
  Q_PROPERTY(int minimum READ minimumMinutes CONSTANT)
  Q_PROPERTY(int maximum READ maximumMinutes CONSTANT)
  Q_PROPERTY(int stepSize READ stepMinutes CONSTANT)

 public:
  explicit TimePicker(QWidget* parent = nullptr);

  // The kept day at the chosen time of day, in the local time zone (TZ), seconds 0. A time that
  // does not exist on that day (a daylight-saving gap) lands where the system puts it.
  Date date() const;
  // Keeps d's local day and shows its hour and minute.
  void setDate(Date d);
  using QTimeEdit::setDate;  // the QDate form of the base class

  int minutesOfDay() const { return time().hour() * 60 + time().minute(); }
  void setMinutesOfDay(int minutes) { setTime(QTime(0, 0).addSecs(60 * (((minutes % 1440) + 1440) % 1440))); }
  static int minimumMinutes() { return 0; }
  static int maximumMinutes() { return 24 * 60 - 1; }
  static int stepMinutes() { return 1; }

 protected:
  // A time typed from the start of the field (a digit with the first section or the whole text
  // selected) is read as the person writes it, not section by section: shown as typed, taken on
  // Enter or on leaving the field; Escape or an unreadable text puts back the time it had.
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void commitTyping();
  bool typing_ = false;
  bool tracking_ = true;
  QString typed_;

  int year_ = 1970, month_ = 1, day_ = 1;
};

}  // namespace bedwise::platform
