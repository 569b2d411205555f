/*
 * Turns the two date histories and the log of nights into views with a running sleep debt, and
 * words them as CSV. The histories first become a fixed row of nights with kinds and debts; only
 * then does each night get its evening, the key that finds its log entry and so its status. The
 * short view keeps that row and its debt. The long views and the export walk the calendar day by
 * day, let the log win over the histories and work out the debt afresh. The look-up maps hold
 * pointers into vectors, which must outlive them.
 */
#include "record/Nights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unordered_map>

#include "record/SleepBalance.h"
#include "record/SleepRecord.h"
#include "time/TimeOfDay.h"

namespace bedwise::record {
namespace {

std::string fixed2(double v) {
  char buf[64];
  // to_chars ignores the locale, so the decimal sign is always a point: 7.5 gives "7.50". A value
  // too long for the buffer gives an empty string.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::vector<std::optional<Date>> datesOf(const store::StoredObject* record, const char* name) {
  const wire::ArrayRef array = readArray(record, name);
  std::vector<std::optional<Date>> out;
  out.reserve(array->size());
  // Whatever dateAt gives is pushed, an empty date too: nights are paired by position, so dropping
  // one would shift the rest against the other history.
  for (std::size_t i = 0; i < array->size(); ++i) out.push_back(dateAt(array, i));
  return out;
}

using namespace std::chrono;

Histories historiesOf(const store::StoredObject* record) {
  return {datesOf(record, key::bedtimes), datesOf(record, key::waketimes)};
}

std::tm tmOf(const Evening& e) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(e.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(e.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(e.day()));
  tm.tm_wday = static_cast<int>(weekday(sys_days(e)).c_encoding());
  tm.tm_hour = 18;
  return tm;
}

std::int64_t dayNumber(const Evening& e) { return sys_days(e).time_since_epoch().count(); }

// What the log or the clock says became of a night of the histories.
void classifyHistoryNight(Night& n, const LoggedNight* logged, Date now) {
  // Without a log entry the clock decides. With bedtime 23:00, wake time 07:00 and now 02:00, a
  // counted night is still Planned; from 07:00 on it is Slept. The other kinds need a bedtime
  // ahead to be Planned, so the kind must be set before this call.
  if (!logged) {
    if ((n.bedtime && *n.bedtime > now) || (n.kind == NightKind::Counted && n.waketime && *n.waketime > now))
      n.status = NightStatus::Planned;
    else
      n.status = n.kind == NightKind::Placeholder ? NightStatus::Missing : NightStatus::Slept;
    return;
  }
  n.plannedBedtime = logged->plannedBedtime;
  n.plannedWakeTime = logged->plannedWakeTime;
  // The mark wins over any times. A seeded night turns into a slept one as soon as either actual
  // time is known.
  if (logged->notSlept) {
    n.status = NightStatus::NotSlept;
  } else if (logged->end == NightEnd::Seeded && !logged->actualBedtime && !logged->actualWakeTime) {
    n.status = NightStatus::Seeded;
  } else {
    n.status = NightStatus::Slept;
  }
}

// A night of a long view from the log: the times shown, whether the view's debt weighs it.
Night nightFromLog(const LoggedNight& logged) {
  Night n;
  n.evening = logged.evening;
  n.bedtime = logged.bedtime();
  n.waketime = logged.wakeTime();
  // The time passed is a dummy: with a log entry neither the clock nor the kind is read, so the
  // kind can be settled afterwards.
  classifyHistoryNight(n, &logged, Date{});
  if (n.status != NightStatus::NotSlept)
    if (const auto hours = countedNightHours(n.bedtime, n.waketime)) {
      n.kind = NightKind::Counted;
      n.hoursSlept = *hours;
      return n;
    }
  n.kind = n.bedtime || n.waketime ? NightKind::LeftOut : NightKind::Placeholder;
  return n;
}

// The evenings first .. last, each from the log, else from the histories, else missing; the debt
// over the counted ones.
HistoryView longView(const std::vector<Night>& historyNights, const std::vector<LoggedNight>& log, float wantedHours,
                     Evening first, Evening last, bool skipEmpty) {
  HistoryView view;
  std::unordered_map<std::int64_t, const LoggedNight*> logged;
  logged.reserve(log.size());
  // If two entries share an evening, the later one in the log wins.
  for (const LoggedNight& l : log) logged[dayNumber(l.evening)] = &l;
  // Odd histories may hold two nights of one evening: a view shows the newer, the CSV both.
  std::unordered_map<std::int64_t, std::vector<const Night*>> fromHistories;
  // Missing nights are kept out, so their evening becomes an empty one below instead of showing a
  // placeholder's times.
  for (const Night& n : historyNights)
    if (n.evening && n.status != NightStatus::Missing) fromHistories[dayNumber(*n.evening)].push_back(&n);

  const double want = wantedHoursForArithmetic(wantedHours);
  // The sleep each waking hour calls for. At 8 wanted hours it is 8 / 16 = 0.5, so a night of 7
  // hours adds 7 - 17 * 0.5 = -1.5 to the balance. The clamp keeps 24 - want above zero.
  const double perHourAwake = want / (24.0 - want);
  double balance = 0.0;
  const auto from = sys_days(first), to = sys_days(last);
  // A reversed range would make the count negative and the cast huge; the loop below then simply
  // does not run.
  if (to >= from) view.nights.reserve(static_cast<std::size_t>((to - from).count() + 1));
  for (sys_days d = from; d <= to; d += days{1}) {
    const std::int64_t key = d.time_since_epoch().count();
    std::vector<Night> ofEvening;
    if (const auto l = logged.find(key); l != logged.end()) {
      ofEvening.push_back(nightFromLog(*l->second));
    } else if (const auto h = fromHistories.find(key); h != fromHistories.end()) {
      // The vector holds the evening's nights oldest first, and at least one. With skipEmpty all
      // are taken; otherwise the start is the last index, so just the newest.
      for (std::size_t i = skipEmpty ? 0 : h->second.size() - 1; i < h->second.size(); ++i) {
        Night n = *h->second[i];
        // Works on a copy. A night still ahead is not sleep yet, so it loses its hours and stays
        // out of this view's debt.
        if (n.status == NightStatus::Planned && n.kind == NightKind::Counted) {  // a placeholder stays one
          n.kind = NightKind::LeftOut;
          n.hoursSlept = 0.0;
        }
        ofEvening.push_back(n);
      }
    } else if (!skipEmpty) {
      ofEvening.emplace_back();
    }
    for (Night& n : ofEvening) {
      n.evening = Evening{d};
      n.index = view.nights.size();
      if (n.kind == NightKind::Counted) {
        balance += n.hoursSlept - (24.0 - n.hoursSlept) * perHourAwake;
        ++view.countedNights;
      }
      // Negating a zero balance would give -0.0, which prints with a minus sign.
      n.runningDebt = balance == 0.0 ? 0.0 : -balance;
      view.nights.push_back(n);
    }
  }
  view.debt = view.nights.empty() ? 0.0 : view.nights.back().runningDebt;
  return view;
}

// The histories' nights with their evenings and what became of them.
std::vector<Night> historyNights(const Histories& histories, float wantedHours, Date now,
                                 const std::function<const LoggedNight*(const Evening&)>& loggedAt) {
  std::vector<Night> nights = nightsFrom(histories.bedtimes, histories.waketimes, wantedHours);
  for (Night& n : nights) {
    // The evening comes from the histories' own times and finds the log entry, so it must be taken
    // before the log's times replace them.
    n.evening = eveningOfTimes(n.bedtime, n.waketime);
    const LoggedNight* logged = n.evening ? loggedAt(*n.evening) : nullptr;
    classifyHistoryNight(n, logged, now);
    // The log's times are the night as it was; the debt stays the histories'.
    if (logged && n.status == NightStatus::Slept) {
      n.bedtime = logged->bedtime();
      n.waketime = logged->wakeTime();
      if (n.kind == NightKind::Counted)
        if (const auto hours = countedNightHours(n.bedtime, n.waketime)) n.hoursSlept = *hours;
    }
  }
  return nights;
}

Evening lastEvening(const std::vector<Night>& historyNights, Date now) {
  Evening last = eveningAt(now);
  for (const Night& n : historyNights)
    if (n.evening && sys_days(*n.evening) > sys_days(last)) last = *n.evening;
  return last;
}

}  // namespace

int nightsIn(HistoryRange range) {
  switch (range) {
    case HistoryRange::TwoWeeks: return static_cast<int>(kNights);
    case HistoryRange::ThreeMonths: return 90;
    case HistoryRange::Year: return 365;
  }
  return static_cast<int>(kNights);
}

HistoryView historyViewFrom(const Histories& histories, const std::vector<LoggedNight>& log, float wantedHours,
                            HistoryRange range, Date now) {
  std::unordered_map<std::int64_t, const LoggedNight*> logged;
  for (const LoggedNight& l : log) logged[dayNumber(l.evening)] = &l;
  const auto loggedAt = [&](const Evening& e) -> const LoggedNight* {
    const auto it = logged.find(dayNumber(e));
    return it == logged.end() ? nullptr : it->second;
  };
  std::vector<Night> nights = historyNights(histories, wantedHours, now, loggedAt);
  if (range == HistoryRange::TwoWeeks) {
    HistoryView view;
    view.range = range;
    for (const Night& n : nights) view.countedNights += n.kind == NightKind::Counted;
    // The debt must be read before the vector is moved into the view.
    view.debt = nights.empty() ? 0.0 : nights.back().runningDebt;
    view.nights = std::move(nights);
    return view;
  }
  const Evening last = lastEvening(nights, now);
  // Both ends count, hence the - 1: 90 nights ending on 31 March of a common year begin 89 days
  // earlier, on 1 January.
  const Evening first{sys_days(last) - days{nightsIn(range) - 1}};
  HistoryView view = longView(nights, log, wantedHours, first, last, false);
  view.range = range;
  return view;
}

HistoryView historyView(const store::StoredObject* record, HistoryRange range, Date now) {
  if (!record) return HistoryView{range, {}, 0.0, 0};
  const Histories histories = historiesOf(record);
  const float want = wantedHoursOf(record);
  std::vector<LoggedNight> log;
  if (range == HistoryRange::TwoWeeks) {
    // One look-up for each night of the histories.
    for (const Night& n : nightsFrom(histories.bedtimes, histories.waketimes, want))
      if (const auto e = eveningOfTimes(n.bedtime, n.waketime))
        if (auto l = readNight(record, *e)) log.push_back(*l);
  } else {
    // The same evenings as historyViewFrom takes: up to the later of now's and the histories' last.
    std::vector<Night> nights = nightsFrom(histories.bedtimes, histories.waketimes, want);
    // nightsFrom leaves the evenings empty and lastEvening skips such nights, so they are filled
    // in first. The range read must match the one historyViewFrom works out from the same data.
    for (Night& n : nights) n.evening = eveningOfTimes(n.bedtime, n.waketime);
    const Evening last = lastEvening(nights, now);
    log = readLog(record, Evening{sys_days(last) - days{nightsIn(range) - 1}}, last);
  }
  return historyViewFrom(histories, log, want, range, now);
}

std::vector<Night> allNights(const store::StoredObject* record, Date now) {
  if (!record) return {};
  const Histories histories = historiesOf(record);
  const float want = wantedHoursOf(record);
  const std::vector<LoggedNight> log = readLog(record);
  std::unordered_map<std::int64_t, const LoggedNight*> logged;
  for (const LoggedNight& l : log) logged[dayNumber(l.evening)] = &l;
  const std::vector<Night> nights = historyNights(histories, want, now, [&](const Evening& e) -> const LoggedNight* {
    const auto it = logged.find(dayNumber(e));
    return it == logged.end() ? nullptr : it->second;
  });
  // The span runs from the earliest to the latest evening that either source holds. Missing nights
  // do not stretch it, and without any evening there is nothing to list.
  std::optional<Evening> first, last;
  const auto widen = [&](const Evening& e) {
    if (!first || sys_days(e) < sys_days(*first)) first = e;
    if (!last || sys_days(e) > sys_days(*last)) last = e;
  };
  for (const LoggedNight& l : log) widen(l.evening);
  for (const Night& n : nights)
    if (n.evening && n.status != NightStatus::Missing) widen(*n.evening);
  if (!first) return {};
  // Here skipEmpty drops the days with no night, and keeps all the histories' nights of an evening
  // the log does not hold.
  return longView(nights, log, want, *first, *last, true).nights;
}

float wantedHoursOf(const store::StoredObject* record) { return wantedHoursForArithmetic(readWantedHours(record)); }

std::vector<Night> nightsFrom(const std::vector<std::optional<Date>>& bedtimes,
                              const std::vector<std::optional<Date>>& waketimes, float wantedHours) {
  const double want = wantedHoursForArithmetic(wantedHours);
  const double perHourAwake = want / (24.0 - want);
  std::vector<Night> nights(kHistoryLength);
  double balance = 0.0;
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    Night& n = nights[i];
    n.index = i;
    // Histories are read from their newest end: entry 13 is tonight whatever the length.
    const auto at = [&](const std::vector<std::optional<Date>>& h) -> std::optional<Date> {
      // With 10 entries, i = 13 is 0 from the end and gives h[9]; i = 4 gives h[0]; i = 3 lies
      // beyond and gives no date. In a history longer than the row the oldest entries are ignored.
      const std::size_t fromEnd = kHistoryLength - 1 - i;
      return fromEnd < h.size() ? h[h.size() - 1 - fromEnd] : std::nullopt;
    };
    n.bedtime = at(bedtimes);
    n.waketime = at(waketimes);
    if (n.bedtime && n.waketime) {
      // The sleep model decides what counts; a pair exactly the stand-in gap apart is a night not
      // recorded rather than one left out.
      const double gap = secondsBetween(*n.waketime, *n.bedtime);  // bed - wake
      if (std::fabs(gap - kPlaceholderGapSeconds) < 0.5) {
        n.kind = NightKind::Placeholder;
      } else if (const auto hours = countedNightHours(n.bedtime, n.waketime)) {
        n.kind = NightKind::Counted;
        n.hoursSlept = *hours;
        balance += n.hoursSlept - (24.0 - n.hoursSlept) * perHourAwake;
      } else {
        n.kind = NightKind::LeftOut;
      }
    }
    // A first answer without log or clock: classifyHistoryNight replaces it for the views, while
    // readNights returns it as it is.
    n.status = n.kind == NightKind::Placeholder ? NightStatus::Missing : NightStatus::Slept;
    n.runningDebt = balance == 0.0 ? 0.0 : -balance;
  }
  return nights;
}

std::vector<Night> readNights(const store::StoredObject* record) {
  if (!record) return {};
  return nightsFrom(datesOf(record, key::bedtimes), datesOf(record, key::waketimes), wantedHoursOf(record));
}

std::optional<std::tm> eveningOf(const Night& night) {
  // The hour depends on the branch taken: 18 here, the shifted clock time below, so callers can
  // rely on the date only.
  if (night.evening && night.evening->ok()) return tmOf(*night.evening);
  // Noon before the bedtime, or the evening before the wake time, is on the right calendar day.
  if (night.bedtime) return timeofday::localCalendar(addSeconds(*night.bedtime, -12 * 3600.0));
  if (night.waketime) return timeofday::localCalendar(addSeconds(*night.waketime, -18 * 3600.0));
  return std::nullopt;
}

std::string nightDate(const Night& night) {
  const auto tm = eveningOf(night);
  if (!tm) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
  return buf;
}

std::string localDateTimeText(Date d) {
  const auto tm = timeofday::localCalendar(d);
  if (!tm) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday,
                tm->tm_hour, tm->tm_min);
  return buf;
}

std::string isoLocalText(Date d) {
  const auto tm = timeofday::localCalendar(d);
  if (!tm) return {};
  const long offset = tm->tm_gmtoff;
  // The sign is printed on its own, so the division works on the positive offset: -12600 s gives 3
  // and 30, hence "-03:30".
  const long a = offset < 0 ? -offset : offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm->tm_year + 1900, tm->tm_mon + 1,
                tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, offset < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
  return buf;
}

namespace {
const char* statusWord(NightStatus s) {
  switch (s) {
    case NightStatus::Slept: return "slept";
    case NightStatus::Planned: return "planned";
    case NightStatus::NotSlept: return "not slept";
    case NightStatus::Missing: return "missing";
    case NightStatus::Seeded: return "seeded";
  }
  return "missing";
}
void appendIso(std::string& out, const std::optional<Date>& d) {
  if (d) out += isoLocalText(*d);
}
}  // namespace

std::string historyCsv(const std::vector<Night>& nights) {
  std::string out = "date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted\r\n";
  // Fields are not quoted: neither the dates, the status words nor the numbers contain a comma, a
  // quote or a line break. A night marked not slept gets its row even with no times.
  for (const Night& n : nights) {
    // Nothing recorded there, not even a placeholder's date.
    if (!n.bedtime && !n.waketime && !n.plannedBedtime && !n.plannedWakeTime && n.status != NightStatus::NotSlept)
      continue;
    out += nightDate(n);
    out += ',';
    out += statusWord(n.status);
    // The order of these four must follow the header row.
    for (const auto* d : {&n.bedtime, &n.waketime, &n.plannedBedtime, &n.plannedWakeTime}) {
      out += ',';
      appendIso(out, *d);
    }
    out += ',';
    if (n.kind == NightKind::Counted) out += fixed2(n.hoursSlept);
    out += ',';
    out += n.kind == NightKind::Counted ? "yes" : "no";
    out += "\r\n";
  }
  return out;
}

}  // namespace bedwise::record
