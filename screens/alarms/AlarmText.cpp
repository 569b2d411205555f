#include "screens/alarms/AlarmText.h"

#include "record/SleepRecord.h"

namespace bedwise::screens::alarmtext {

namespace {

bool isTwoDigits(const std::string& field) {
  return field.size() == 2 && field[0] >= '0' && field[0] <= '9' && field[1] >= '0' && field[1] <= '9';
}

struct HalfFields {
  std::string hour, minute;
  bool readable() const { return isTwoDigits(hour) && isTwoDigits(minute); }
};

HalfFields halfOf(const std::string& entry, Half half) {
  const record::AlarmFields f = record::readAlarmString(entry);
  return half == Half::Bed ? HalfFields{f.bedHour, f.bedMinute} : HalfFields{f.wakeHour, f.wakeMinute};
}

}  // namespace

QString alarmLabelText(const std::optional<std::string>& entry, Half half) {
  if (!entry) return QString::fromLatin1(kUnreadableTime);
  const HalfFields f = halfOf(*entry, half);
  if (!f.readable()) return QString::fromLatin1(kUnreadableTime);
  return QString::fromStdString(f.hour + ":" + f.minute + (half == Half::Bed ? "pm" : "am"));
}

QTime alarmPickerTime(const std::optional<std::string>& entry, Half half) {
  const QTime fallback = half == Half::Bed ? QTime(23, 30) : QTime(7, 30);
  if (!entry) return fallback;
  const HalfFields f = halfOf(*entry, half);
  if (!f.readable()) return fallback;
  const int figure = std::stoi(f.hour);
  const int minute = std::stoi(f.minute);
  if (figure > 12 || minute > 59) return fallback;
  // Figures 12 and 0 both stand for the hour after noon or midnight on the twelve-hour clock.
  const int base = figure % 12;
  return QTime(half == Half::Bed ? base + 12 : base, minute);
}

std::string rewriteAlarm(const std::string& entry, Half half, const std::string& part) {
  std::string e = entry;
  if (e.size() < 10) e.resize(10, ' ');
  return half == Half::Bed ? part + e.substr(5, 5) + "0" : e.substr(0, 5) + part + "0";
}

std::string alarmPart(const std::string& compactText) {
  return compactText.size() == 4 ? "0" + compactText : compactText;
}

std::optional<std::string> readFirstAlarm(const store::StoredObject* record) {
  if (!record) return std::nullopt;
  return record::textAt(record::readArray(record, record::key::alarms), 0);
}

}  // namespace bedwise::screens::alarmtext
