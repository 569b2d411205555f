/*
 * Maps a weekday number, or an instant by way of its local calendar day, to a translated
 * abbreviation.
 */
#include "screens/DayNames.h"

#include <QCoreApplication>

#include "time/TimeOfDay.h"

namespace bedwise::screens {

namespace {
// Must equal the context literal in each entry below, or the lookup finds no translation and gives
// the English text.
constexpr const char* kContext = "bedwise::screens::alarmtext";
// Sunday comes first to match tm_wday, so 2 gives "Tue".
constexpr const char* kDays[] = {
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Sun"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Mon"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Tue"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Wed"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Thu"), QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Fri"),
    QT_TRANSLATE_NOOP("bedwise::screens::alarmtext", "Sat")};
}  // namespace

QString shortDayName(int weekday) {
  if (weekday < 0 || weekday > 6) return {};
  return QCoreApplication::translate(kContext, kDays[weekday]);
}

QString shortDayName(Date instant) {
  const auto day = timeofday::localCalendar(instant);
  return day ? shortDayName(day->tm_wday) : QString();
}

}  // namespace bedwise::screens
