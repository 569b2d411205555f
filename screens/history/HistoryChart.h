#pragma once
// Where the history chart draws each of the fourteen nights, in the widget's pixels, and the figures
// its texts are made of. Plain C++: the widget paints these shapes and words the figures in the
// person's language (HistoryTexts).
//
// Three panels share one column per night, oldest on the left:
//   bed and wake times: a bar from bedtime to wake time on an evening-to-morning axis that runs
//     down the panel (a late night starts lower);
//   hours slept: a bar per counted night, and the wanted sleep as a horizontal line;
//   sleep debt: the running debt after each night, a line with a dot on each counted night.
// Nights left out of the debt get an outlined bar at their times and no hours; placeholders get
// neither. A planned night (not over yet) and one marked not slept get a bar at their times and no
// hours, whatever the debt's arithmetic does with them.
#include <optional>
#include <string>
#include <vector>

#include "record/Nights.h"
#include "time/Date.h"
#include "time/TimeOfDay.h"

namespace bedwise::history {

struct RectF {
  double x = 0, y = 0, w = 0, h = 0;
  double bottom() const { return y + h; }
  double right() const { return x + w; }
  bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct PointF {
  double x = 0, y = 0;
};

struct AxisTick {
  double pos = 0;  // y in pixels
  long value = 0;  // the bed and wake times panel: hours after noon (axisClockHour); the others: hours
};

// Hours after the local noon before the instant (0 <= h < 24): 20:00 is 8, 02:30 is 14.5.
double hoursAfterNoon(Date d);

// The evening-to-morning axis, in hours after noon: at least 20:00 (8) to 10:00 (22), widened to
// whole even hours to take in every night's bar, and never beyond noon to noon the day after next
// (0 to 48; a bar reaching further is cut off there).
struct TimeAxis {
  double start = 8;
  double end = 22;
};
TimeAxis timeAxisFor(const std::vector<record::Night>& nights);

// The span a night's bar covers on that axis, in hours after noon: counted nights from bedtime
// for as long as they lasted (never less than nothing); nights left out from bedtime to the wake
// time's next time of day. Nothing for placeholders.
struct Span {
  double from = 0, to = 0;
};
std::optional<Span> nightSpan(const record::Night& night);

struct NightColumn {
  record::NightKind kind = record::NightKind::Placeholder;
  record::NightStatus status = record::NightStatus::Missing;
  RectF column;                   // the whole column across the panels: where a tap selects it
  std::optional<RectF> timeBar;   // counted and left-out nights
  bool cutOff = false;            // the bar reaches beyond the axis and is cut at its edge
  std::optional<RectF> hoursBar;  // counted nights slept (or seeded) for more than nothing: never a
                                  // planned night or one marked not slept
  bool shortOfWanted = false;     // counted and slept less than the wanted sleep
  PointF debt;                    // the running debt after this night
  int day = 0;                    // the evening's day of the month, 14; 0 for a night without a date
  int weekday = -1;               // the evening's day of the week, 0 (Sunday) to 6; -1 without a date
};

struct Panel {
  RectF area;
  std::vector<AxisTick> ticks;
};

struct ChartGeometry {
  Panel times, hours, debt;
  TimeAxis axis;
  double wantedY = 0;     // the wanted-sleep line in the hours panel
  double debtZeroY = 0;   // no debt, in the debt panel
  double dayLabelsY = 0;  // top of the row of day labels
  std::vector<NightColumn> columns;

  // The night under a point, or -1.
  int columnAt(double x, double y) const;
};

// Below these the chart does not get smaller; its widget scrolls instead.
inline constexpr double kMinChartWidth = 280;
inline constexpr double kMinChartHeight = 360;

ChartGeometry layoutChart(const std::vector<record::Night>& nights, float wantedHours, double width, double height);

// The hour of the day (0..23) an axis tick stands for, from hours after noon (any whole number; 24
// is midnight the night after): 8 is 20, 12 is 0, 22 is 10. The screen words it on the person's clock.
int axisClockHour(int hoursAfterNoon);

// The local evening a night began (a bedtime after midnight belongs to the day before).
struct EveningDate {
  int weekday = 0;  // 0 (Sunday) to 6
  int day = 1;      // 1 to 31
  int month = 0;    // 0 (January) to 11
};
std::optional<EveningDate> eveningDate(const record::Night& night);

// Whole minutes of a figure in hours, truncated toward zero as every figure of the system is
// (-1.26 hours is -75 minutes): shown as "-1 hrs -15 mins".
long wholeMinutes(double hours);

// The figures of one night as the table and the focused night tell them: bedtime and wake time
// (local times of day, none for a placeholder), the minutes slept (counted nights only) and the running
// debt in minutes (negative: in hand).
struct NightRow {
  std::optional<EveningDate> date;
  record::NightKind kind = record::NightKind::Placeholder;
  std::optional<timeofday::HourMinute> bedtime, waketime;
  std::optional<long> minutesSlept;
  long debtMinutes = 0;
};
NightRow nightRow(const record::Night& night);

}  // namespace bedwise::history
