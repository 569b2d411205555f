/*
 * Turns a list of nights into pixel rectangles, tick positions and debt points, and into the
 * figures told in words. layoutChart drives the drawing side: it stacks the three panels, fixes
 * each panel's scale from the nights, then builds one column per night with those scales. The time
 * bars rest on nightSpan and timeAxisFor, which work in hours after noon, so a night crossing
 * midnight stays one unbroken run. nightRow and eveningDate turn a single night into plain
 * figures. Nothing is kept between calls.
 */
#include "screens/history/HistoryChart.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "time/TimeOfDay.h"

namespace bedwise::history {
namespace {

using record::eveningOf;
using record::Night;
using record::NightKind;

constexpr double kLeftGutter = 48;  // time and hour labels
constexpr double kRightGutter = 10;
constexpr double kTop = 4;
constexpr double kTitleBand = 28;  // the panel title, clear of the top tick label
constexpr double kPanelGap = 8;
constexpr double kDayLabels = 32;
constexpr double kBarShare = 0.62;  // of a column's width
constexpr double kLeastAxis = 8;    // 20:00
constexpr double kMostAxis = 22;    // 10:00

std::optional<timeofday::HourMinute> timeOfDay(const std::optional<Date>& d) {
  if (!d) return std::nullopt;
  return timeofday::localHourMinute(*d);
}

// Step for about four ticks over a range of hours: 1, 2, 4, 6, 12, 24...
double niceStep(double range) {
  // The smallest step that gives at most four intervals wins: a range of 12 fails 1 and 2 and
  // takes 4. Past 1344 hours the step is a power of ten, so 2000 gives 1000.
  for (double s : {1.0, 2.0, 4.0, 6.0, 12.0, 24.0, 48.0, 96.0, 168.0, 336.0})
    if (range / s <= 4.0) return s;
  return std::pow(10.0, std::ceil(std::log10(range / 4.0)));
}

}  // namespace

// The clamp keeps the product within a 32-bit long, so the cast stays defined for huge figures.
long wholeMinutes(double hours) { return static_cast<long>(std::clamp(hours * 60.0, -1.0e9, 1.0e9)); }

double hoursAfterNoon(Date d) {
  const auto tm = timeofday::localCalendar(d);
  if (!tm) return 0;
  const double h = tm->tm_hour + tm->tm_min / 60.0 + tm->tm_sec / 3600.0;
  return h >= 12 ? h - 12 : h + 12;
}

std::optional<Span> nightSpan(const Night& n) {
  if (n.kind == NightKind::Placeholder || !n.bedtime || !n.waketime) return std::nullopt;
  const double from = hoursAfterNoon(*n.bedtime);
  // A counted night's length comes from hoursSlept; its wake time has to be present but does not
  // set the bar's end.
  if (n.kind == NightKind::Counted) return Span{from, from + std::max(0.0, n.hoursSlept)};
  // fmod keeps the sign of its first argument, so 24 is added beforehand. Bed at 23:00 (11) and
  // wake at 07:00 (19) give 32, then 8; bed at 11:00 (23) and wake at 13:00 (1) give 2.
  double forward = std::fmod(hoursAfterNoon(*n.waketime) - from + 24.0, 24.0);
  return Span{from, from + forward};
}

TimeAxis timeAxisFor(const std::vector<Night>& nights) {
  TimeAxis axis{kLeastAxis, kMostAxis};
  for (const Night& n : nights) {
    const auto span = nightSpan(n);
    if (!span) continue;
    // Rounds outward to even hours: a bar from 7.5 to 23.2 widens the axis from 8 to 22 into 6 to
    // 24.
    axis.start = std::min(axis.start, 2.0 * std::floor(span->from / 2.0));
    axis.end = std::max(axis.end, 2.0 * std::ceil(span->to / 2.0));
  }
  axis.start = std::max(axis.start, 0.0);
  axis.end = std::min(axis.end, 48.0);
  return axis;
}

// Adding 24 and taking the remainder again lifts a negative result into range: -13 gives -1, then
// 23.
int axisClockHour(int h) { return ((h + 12) % 24 + 24) % 24; }

int ChartGeometry::columnAt(double x, double y) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].column.contains(x, y)) return static_cast<int>(i);
  return -1;
}

ChartGeometry layoutChart(const std::vector<Night>& nights, float wantedHours, double width, double height) {
  ChartGeometry g;
  width = std::max(width, kMinChartWidth);
  height = std::max(height, kMinChartHeight);
  const double left = kLeftGutter;
  const double plotW = width - kLeftGutter - kRightGutter;
  // What the fixed bands leave is shared 50, 27 and 23 percent: a height of 460 leaves 324, so the
  // panels get about 162, 87 and 75 pixels.
  const double rest = height - kTop - 3 * kTitleBand - 2 * kPanelGap - kDayLabels;

  double y = kTop + kTitleBand;
  g.times = {{left, y, plotW, rest * 0.50}, {}};
  y = g.times.area.bottom() + kPanelGap + kTitleBand;
  g.hours = {{left, y, plotW, rest * 0.27}, {}};
  y = g.hours.area.bottom() + kPanelGap + kTitleBand;
  g.debt = {{left, y, plotW, rest * 0.23}, {}};
  g.dayLabelsY = g.debt.area.bottom() + 4;

  // Bed and wake times: time runs down the panel.
  g.axis = timeAxisFor(nights);
  const RectF& tp = g.times.area;
  const auto timeY = [&](double h) { return tp.y + (h - g.axis.start) / (g.axis.end - g.axis.start) * tp.h; };
  const double timeStep = g.axis.end - g.axis.start > 16 ? 4 : 2;
  for (double h = g.axis.start; h <= g.axis.end + 1e-9; h += timeStep)
    g.times.ticks.push_back({timeY(h), static_cast<long>(h)});

  // Hours slept: from 0 up to at least 12 hours and the wanted sleep.
  const double want = wantedHours;
  double mostHours = std::max(12.0, want);
  for (const Night& n : nights)
    if (n.kind == NightKind::Counted && n.status != record::NightStatus::Planned)
      mostHours = std::max(mostHours, n.hoursSlept);
  mostHours = 4.0 * std::ceil(mostHours / 4.0);
  const RectF& hp = g.hours.area;
  const auto hoursY = [&](double h) { return hp.bottom() - std::clamp(h, 0.0, mostHours) / mostHours * hp.h; };
  const double hoursStep = niceStep(mostHours);
  for (double h = 0; h <= mostHours + 1e-9; h += hoursStep) g.hours.ticks.push_back({hoursY(h), static_cast<long>(h)});
  g.wantedY = hoursY(want);

  // Sleep debt: hours owed, owing upward, always showing zero.
  double lo = 0, hi = 0;
  for (const Night& n : nights) {
    lo = std::min(lo, n.runningDebt);
    hi = std::max(hi, n.runningDebt);
  }
  const double debtStep = niceStep(std::max(hi - lo, 4.0));
  // Both ends move outward to whole steps, so zero, itself a multiple, keeps its tick. Debts from
  // -1.5 to 5 span 6.5, take step 2 and give an axis from -2 to 6.
  lo = debtStep * std::floor(lo / debtStep);
  hi = debtStep * std::ceil(hi / debtStep);
  // When no night has any debt both ends are 0; one extra step prevents a division by zero in
  // debtY.
  if (hi - lo < debtStep) hi = lo + debtStep;
  const RectF& dp = g.debt.area;
  const auto debtY = [&](double d) { return dp.bottom() - (d - lo) / (hi - lo) * dp.h; };
  for (double d = lo; d <= hi + 1e-9; d += debtStep) g.debt.ticks.push_back({debtY(d), static_cast<long>(d)});
  g.debtZeroY = debtY(0);

  const double columnW = plotW / static_cast<double>(std::max<std::size_t>(nights.size(), 1));
  const double barW = columnW * kBarShare;
  for (std::size_t i = 0; i < nights.size(); ++i) {
    const Night& n = nights[i];
    NightColumn c;
    c.kind = n.kind;
    c.status = n.status;
    const double x = left + columnW * static_cast<double>(i);
    const double barX = x + (columnW - barW) / 2;
    // Reaches from the first panel's title down past the day labels, so a tap between two panels
    // still finds its night.
    c.column = {x, tp.y - kTitleBand, columnW, g.dayLabelsY + kDayLabels - 4 - (tp.y - kTitleBand)};
    if (const auto span = nightSpan(n)) {
      const double from = std::clamp(span->from, g.axis.start, g.axis.end);
      const double to = std::clamp(span->to, g.axis.start, g.axis.end);
      c.cutOff = span->to > g.axis.end || span->from < g.axis.start;
      c.timeBar = RectF{barX, timeY(from), barW, timeY(to) - timeY(from)};
    }
    const bool lived = n.status == record::NightStatus::Slept || n.status == record::NightStatus::Seeded;
    if (n.kind == NightKind::Counted && lived) {
      c.shortOfWanted = n.hoursSlept < want;
      if (n.hoursSlept > 0) c.hoursBar = RectF{barX, hoursY(n.hoursSlept), barW, hp.bottom() - hoursY(n.hoursSlept)};
    }
    // Set for placeholders too, so the debt line has a point in each column.
    c.debt = {x + columnW / 2, debtY(n.runningDebt)};
    if (const auto tm = eveningOf(n)) {
      c.day = tm->tm_mday;
      c.weekday = tm->tm_wday % 7;
    }
    g.columns.push_back(c);
  }
  return g;
}

std::optional<EveningDate> eveningDate(const Night& n) {
  const auto tm = eveningOf(n);
  if (!tm) return std::nullopt;
  return EveningDate{tm->tm_wday % 7, tm->tm_mday, tm->tm_mon % 12};
}

NightRow nightRow(const Night& n) {
  NightRow row;
  row.date = eveningDate(n);
  row.kind = n.kind;
  if (n.kind != NightKind::Placeholder) {
    row.bedtime = timeOfDay(n.bedtime);
    row.waketime = timeOfDay(n.waketime);
  }
  if (n.kind == NightKind::Counted) row.minutesSlept = wholeMinutes(n.hoursSlept);
  row.debtMinutes = wholeMinutes(n.runningDebt);
  return row;
}

}  // namespace bedwise::history
