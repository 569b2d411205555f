/*
 * Turns the history's figures into translated text: chart titles and axis labels, the table's
 * cells and the sentence told for one night. The functions keep no state and work from their
 * arguments; date, duration and clockText are the pieces from which both a table row and a night's
 * summary are built. A night goes through nightRow first, and times it does not have come out as
 * empty strings. The English texts in the tables are only marked for translation there; tr looks
 * them up at each call, so a changed language shows the next time a text is asked for.
 */
#include "screens/history/HistoryTexts.h"

#include <algorithm>

#include "platform/ClockText.h"
#include "platform/TimeTexts.h"

namespace bedwise::history {
namespace {

// Each letter with the day it stands for, as two days share "S" and two "T".
struct Letter {
  const char* text;
  // Given to tr as the disambiguation, so a translator can word Sunday's "S" and Saturday's
  // differently.
  const char* day;
};
// Sunday is 0 and Saturday 6, so the order has to stay. QT_TRANSLATE_NOOP3 expands to a braced
// pair of text and comment, which is what initialises each Letter.
constexpr Letter kWeekdayLetters[] = {
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "S", "Sunday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "M", "Monday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "T", "Tuesday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "W", "Wednesday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "T", "Thursday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "F", "Friday"),
    QT_TRANSLATE_NOOP3("bedwise::history::HistoryTexts", "S", "Saturday"),
};
// Names of our own: the system locale's would not follow the translation, and the English texts
// are fixed.
constexpr const char* kDays[] = {QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Sun"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Mon"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Tue"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Wed"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Thu"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Fri"),
                                 QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Sat")};
// January is 0 and December 11, as in std::tm, not the 1 to 12 of QDate.
constexpr const char* kMonths[] = {QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Jan"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Feb"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Mar"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Apr"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "May"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Jun"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Jul"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Aug"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Sep"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Oct"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Nov"),
                                   QT_TRANSLATE_NOOP("bedwise::history::HistoryTexts", "Dec")};

// Clamps before narrowing, since a 64-bit long could lose its high bits in the cast: 3000000000
// becomes 2000000000, which still fits a 32-bit int.
int toInt(long n) { return static_cast<int>(std::clamp<long>(n, -2000000000L, 2000000000L)); }

// No time gives an empty string: a blank cell in row, and in summary the sign that a planned night
// has no bedtime to tell.
QString clockText(const std::optional<timeofday::HourMinute>& t) {
  return t ? platform::clocktext::timeOfDay(QTime(t->hour, t->minute)) : QString();
}

}  // namespace

QString HistoryTexts::panelTitle(PanelKind panel) {
  switch (panel) {
    case PanelKind::Times: return tr("Bed and wake times");
    case PanelKind::Hours: return tr("Hours slept");
    case PanelKind::Debt: return tr("Sleep debt");
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler that
  // checks enum switches can point out a new panel left without a title.
  return {};
}

// A tick on the times panel is a position on the axis, which axisClockHour turns into an hour of
// the clock; on the other panels the value itself is printed as hours.
QString HistoryTexts::tickLabel(PanelKind panel, const AxisTick& tick) {
  if (panel == PanelKind::Times) return platform::clocktext::hourMark(axisClockHour(toInt(tick.value)));
  //: An axis label in hours: "8 h"
  return tr("%1 h").arg(tick.value);
}

QString HistoryTexts::weekdayLetter(int weekday) {
  // Out of range gives no letter, whereas date wraps its weekday round.
  if (weekday < 0 || weekday > 6) return {};
  const Letter& l = kWeekdayLetters[weekday];
  return tr(l.text, l.day);
}

// The double remainder keeps both indexes inside their tables even for negative input, as % takes
// the sign of the dividend: weekday -1 gives (-1 + 7) % 7 = 6, "Sat", and month 12 gives 0, "Jan".
QString HistoryTexts::date(const EveningDate& d) {
  //: Weekday, day of the month and month of a night: "Mon 14 Dec"
  return tr("%1 %2 %3")
      .arg(tr(kDays[((d.weekday % 7) + 7) % 7]))
      .arg(d.day)
      .arg(tr(kMonths[((d.month % 12) + 12) % 12]));
}

// Division and remainder both round towards zero, so the two parts carry the same sign: 480 gives
// 8 and 0, -75 gives -1 and -15.
QString HistoryTexts::duration(long minutes) {
  //: Hours and minutes: "8 hrs 0 mins"
  return tr("%1 %2").arg(platform::hoursText(toInt(minutes / 60)), platform::minutesText(toInt(minutes % 60)));
}

QString HistoryTexts::counted(record::NightKind kind) {
  switch (kind) {
    case record::NightKind::Counted: return tr("Yes");
    case record::NightKind::LeftOut: return tr("No");
    case record::NightKind::Placeholder: return tr("No night recorded");
  }
  return {};
}

QString HistoryTexts::month(int m) { return tr(kMonths[((m % 12) + 12) % 12]); }

QString HistoryTexts::status(record::NightStatus status) {
  switch (status) {
    case record::NightStatus::Slept: return tr("Slept");
    case record::NightStatus::Planned: return tr("Planned, not slept yet");
    case record::NightStatus::NotSlept: return tr("Not slept");
    case record::NightStatus::Missing: return tr("No night recorded");
    case record::NightStatus::Seeded: return tr("Set-up night (not a real one)");
  }
  return {};
}

// Two weeks has a sentence of its own with the number in words; the longer ranges take theirs from
// nightsIn.
QString HistoryTexts::chartName(record::HistoryRange range) {
  if (range == record::HistoryRange::TwoWeeks) return tr("Chart of the last fourteen nights");
  return tr("Chart of the last %1 nights").arg(record::nightsIn(range));
}

QString HistoryTexts::tableName(record::HistoryRange range) {
  if (range == record::HistoryRange::TwoWeeks) return tr("The last fourteen nights");
  return tr("The last %1 nights").arg(record::nightsIn(range));
}

// The two weeks' sentence has its 14 written in, while the long one is filled by chained arg
// calls. Each call replaces the lowest-numbered marker left, so their order must follow %1, %2,
// %3, wherever a translation puts the markers.
QString HistoryTexts::debt(const record::HistoryView& view) {
  const QString figure = duration(wholeMinutes(view.debt));
  if (view.range == record::HistoryRange::TwoWeeks)
    //: The sleep debt of the two weeks' view, the figure the Home screen shows
    return tr("Debt over the last 14 nights (as on Home): %1").arg(figure);
  //: The debt of a long view and what it weighs
  return tr("Over these %1 nights: %2 of debt, from %3 nights slept or set up (not slept, planned and "
            "missing nights left out)")
      .arg(record::nightsIn(view.range))
      .arg(figure)
      .arg(view.countedNights);
}

// The order of the cells must match kTableColumns in HistoryViewController.cpp, which sets the
// headers and the number of columns.
QStringList HistoryTexts::row(const record::Night& night) {
  const NightRow r = nightRow(night);
  return {r.date ? date(*r.date) : QString(),
          clockText(r.bedtime),
          clockText(r.waketime),
          r.minutesSlept ? duration(*r.minutesSlept) : QString(),
          counted(r.kind),
          duration(r.debtMinutes),
          status(night.status)};
}

QString HistoryTexts::summary(const record::Night& night) {
  const NightRow r = nightRow(night);
  //: A night without a date, by its place among the fourteen
  const QString when = r.date ? date(*r.date) : tr("Night %1").arg(night.index + 1);
  const QString bed = clockText(r.bedtime);
  const QString wake = clockText(r.waketime);
  // The status decides first, and a planned, not slept or set-up night returns from here. Slept
  // and Missing leave the switch, and the night's kind then chooses the sentence.
  switch (night.status) {
    case record::NightStatus::Planned:
      //: A night chosen but not over yet: "Mon 14 Dec: planned 11:00 PM to 7:00 AM, not slept yet"
      if (!bed.isEmpty()) return tr("%1: planned %2 to %3, not slept yet").arg(when, bed, wake);
      return tr("%1: planned, not slept yet").arg(when);
    case record::NightStatus::NotSlept: return tr("%1: marked not slept").arg(when);
    case record::NightStatus::Seeded: return tr("%1: set-up night, %2 to %3 (not a real one)").arg(when, bed, wake);
    case record::NightStatus::Slept:
    case record::NightStatus::Missing: break;
  }
  switch (r.kind) {
    case record::NightKind::Counted:
      //: Date, bedtime, wake time, hours slept: "Mon 14 Dec: 11:00 PM to 7:00 AM, 8 hrs 0 mins"
      return tr("%1: %2 to %3, %4").arg(when, bed, wake, duration(r.minutesSlept.value_or(0)));
    case record::NightKind::LeftOut: return tr("%1: %2 to %3, not counted in the sleep debt").arg(when, bed, wake);
    case record::NightKind::Placeholder: break;
  }
  // Reached by a placeholder kind whose status was Slept or Missing.
  return tr("%1: no night recorded").arg(when);
}

}  // namespace bedwise::history
