#include "platform/TimePicker.h"

#include <ctime>

namespace bedwise::platform {

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent) {
  setDisplayFormat(QStringLiteral("h:mm AP"));
  setWrapping(true);
  setAlignment(Qt::AlignCenter);
  if (accessibleName().isEmpty()) setAccessibleName(tr("Time picker"));
}

Date TimePicker::date() const {
  std::tm tm{};
  tm.tm_year = year_ - 1900;
  tm.tm_mon = month_ - 1;
  tm.tm_mday = day_;
  tm.tm_hour = time().hour();
  tm.tm_min = time().minute();
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return dateFromMillis(static_cast<std::int64_t>(t) * 1000);
}

void TimePicker::setDate(Date d) {
  const std::time_t t =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(d).time_since_epoch().count());
  std::tm tm{};
  localtime_r(&t, &tm);
  year_ = tm.tm_year + 1900;
  month_ = tm.tm_mon + 1;
  day_ = tm.tm_mday;
  setTime(QTime(tm.tm_hour, tm.tm_min));
}

}  // namespace bedwise::platform
