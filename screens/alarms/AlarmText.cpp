/*
 * Turns a night's stored alarm string into clock times and label text, and puts a newly confirmed
 * half back into that string. Labels and pickers both read through alarmClockTime, so they agree
 * on which halves are readable and differ only in what they fall back to. Writing works on the raw
 * characters instead: alarmPart brings a time to its fixed width and rewriteAlarm places it beside
 * the other half. The remaining functions turn night numbers and dates into translated text.
 * Nothing here keeps state between calls.
 */
#include "screens/alarms/AlarmText.h"

#include "screens/DayNames.h"

#include <QCoreApplication>
#include <QDate>

#include "platform/ClockText.h"
#include "record/SleepRecord.h"
#include "time/TimeOfDay.h"

namespace bedwise::screens::alarmtext {

namespace {

// Checks the length before the characters. Two plain digits also mean a later std::stoi can
// neither throw nor overflow.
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

QTime alarmClockTime(const std::optional<std::string>& entry, Half half) {
  if (!entry) return {};
  if (const auto both = record::readPlanTimes(*entry)) {
    const timeofday::HourMinute t = half == Half::Bed ? record::clockTimes(*both).bed : record::clockTimes(*both).wake;
    return QTime(t.hour, t.minute);
  }
  // Only one half readable: that half by its own rule.
  const HalfFields f = halfOf(*entry, half);
  // Must come before std::stoi, which throws on a field of blanks such as rewriteAlarm's padding
  // leaves.
  if (!f.readable()) return {};
  const int figure = std::stoi(f.hour);
  const int minute = std::stoi(f.minute);
  // Figures 0 to 12 pass, since the field is an hour without AM or PM; 13 or a minute of 60 gives
  // an invalid time.
  if (figure > 12 || minute > 59) return {};
  // The half supplies what the figure lacks: the same digits can mean evening for a bedtime and
  // morning for a wake time.
  const timeofday::HourMinute t =
      half == Half::Bed ? record::bedClockTime(figure, minute) : record::morningClockTime(figure, minute);
  return QTime(t.hour, t.minute);
}

QString alarmLabelText(const std::optional<std::string>& entry, Half half) {
  const QTime t = alarmClockTime(entry, half);
  // Midnight is a valid QTime, so it shows as a time; only a default-made QTime falls to the
  // placeholder.
  return t.isValid() ? platform::clocktext::timeOfDay(t) : QString::fromLatin1(kUnreadableTime);
}

QTime alarmPickerTime(const std::optional<std::string>& entry, Half half) {
  const QTime t = alarmClockTime(entry, half);
  if (t.isValid()) return t;
  return half == Half::Bed ? QTime(23, 30) : QTime(7, 30);
}

std::string rewriteAlarm(const std::string& entry, Half half, const std::string& part) {
  std::string e = entry;
  // Without this, substr(5, 5) would throw on an entry shorter than five characters.
  if (e.size() < 10) e.resize(10, ' ');
  // With entry "1130 0730 0", a bed part of "1045 " gives "1045 0730 0". A part of another length
  // would shift the fields, and characters past the tenth are replaced by the single "0".
  return half == Half::Bed ? part + e.substr(5, 5) + "0" : e.substr(0, 5) + part + "0";
}

std::string alarmPart(const std::string& compactText) {
  // The trailing blank counts, so four characters mean a one-digit hour. Other lengths pass
  // through unchanged.
  return compactText.size() == 4 ? "0" + compactText : compactText;
}

std::optional<std::string> readNightAlarm(const store::StoredObject* record, int night) {
  // The range check precedes the cast below, where -1 would become a huge index.
  if (!record || night < 0 || night >= record::kWeekNights) return std::nullopt;
  return record::readWeekPlan(record).nights[static_cast<std::size_t>(night)].alarm;
}

namespace {

// The rows' own texts, so the translation of the week table's form serves both screens.
constexpr const char* kNightNames[] = {QT_TRANSLATE_NOOP("AlarmsTableViewController", "Sunday to Monday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Monday to Tuesday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Tuesday to Wednesday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Wednesday to Thursday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Thursday to Friday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Friday to Saturday"),
                                       QT_TRANSLATE_NOOP("AlarmsTableViewController", "Saturday to Sunday")};
// Indexed by night like kNightNames, so both tables must keep the same order, Sunday first.
constexpr const char* kNightTitles[] = {QT_TRANSLATE_NOOP("AlarmsTableViewController", "Sunday → Monday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Monday → Tuesday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Tuesday → Wednesday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Wednesday → Thursday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Thursday → Friday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Friday → Saturday"),
                                        QT_TRANSLATE_NOOP("AlarmsTableViewController", "Saturday → Sunday")};
constexpr const char* kMonths[] = {
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Jan"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Feb"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Mar"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Apr"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "May"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Jun"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Jul"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Aug"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Sep"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Oct"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Nov"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Dec")};

// The tables hold only marked source texts; the lookup happens here at each call, and the context
// must match the one they were marked with.
QString translated(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

// The only bounds check before the night tables are indexed.
bool validNight(int night) { return night >= 0 && night < record::kWeekNights; }

}  // namespace

QString nightName(int night) {
  return validNight(night) ? translated("AlarmsTableViewController", kNightNames[night]) : QString();
}

QString nightTitle(int night) {
  return validNight(night) ? translated("AlarmsTableViewController", kNightTitles[night]) : QString();
}

QString dayText(const record::LocalDay& day) {
  const QDate d(day.year, day.month, day.day);
  // Also protects the month index below: month 13 stops here, while December reads kMonths[11]. Qt
  // numbers Sunday 7, which the remainder turns into 0.
  if (!d.isValid()) return {};
  //: Weekday, day of the month and month: "Tue 24 Dec"
  return QCoreApplication::translate("bedwise::screens::alarmtext", "%1 %2 %3")
      .arg(shortDayName(d.dayOfWeek() % 7))
      .arg(day.day)
      .arg(translated("bedwise::screens::alarmtext", kMonths[day.month - 1]));
}

// Both texts go into one arg call, so a percent sign in the day text cannot be taken for a place
// to fill.
QString wakeText(Date wake) {
  //: A day and a time of day: "Thu 11 Jan, 07:30"
  return QCoreApplication::translate("bedwise::screens::alarmtext", "%1, %2")
      .arg(dayText(record::localDay(wake)), platform::clocktext::timeOfDay(wake));
}

}  // namespace bedwise::screens::alarmtext
