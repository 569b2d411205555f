#pragma once
// A time picker: the person chooses a time of day ("9:05 PM", hours and minutes, wrapping past
// midnight and noon) on a day the picker keeps. The screens decide which day a picked time means.
#include <QTimeEdit>

#include "time/Date.h"

namespace bedwise::platform {

class TimePicker : public QTimeEdit {
  Q_OBJECT

 public:
  explicit TimePicker(QWidget* parent = nullptr);

  // The kept day at the chosen time of day, in the local time zone (TZ), seconds 0. A time that
  // does not exist on that day (a daylight-saving gap) lands where the system puts it.
  Date date() const;
  // Keeps d's local day and shows its hour and minute.
  void setDate(Date d);
  using QTimeEdit::setDate;  // the QDate form of the base class

 private:
  int year_ = 1970, month_ = 1, day_ = 1;
};

}  // namespace bedwise::platform
