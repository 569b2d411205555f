/*
 * Turns the week plan, the chosen night and the settings into the notifications that should be
 * pending, and then into the cancels and additions that bring the scheduler there. Plan figures
 * become instants first: a bedtime from its evening, then a wake time from that bedtime.
 * derivedNotifications merges these nights with the chosen one, and its result goes to
 * alarmChanges, which matches by instant and text. The current time comes in as an argument, and
 * no state is kept between calls.
 */
#include "record/AlarmPlan.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <tuple>

#include "time/TimeOfDay.h"

namespace bedwise::record {

namespace {

constexpr double kHalfDaySeconds = 12 * 3600.0;
constexpr double kLongestPlanNightSeconds = 16 * 3600.0;
constexpr double kDaySeconds = 86400.0;

// The plan's notifications of one night.
void addNight(std::vector<PlannedNotification>& out, std::optional<Date> bed, std::optional<Date> wake,
              const AlarmSettings& settings, Date now) {
  if (bed && isShown(NotificationKind::Bedtime, settings)) {
    if (*bed > now) out.push_back({NotificationKind::Bedtime, *bed, kBedtimeBody, ""});
    const Date early = addSeconds(*bed, -kEarlyBedtimeLeadSeconds);
    if (early > now && isShown(NotificationKind::EarlyBedtime, settings))
      out.push_back({NotificationKind::EarlyBedtime, early, kEarlyBedtimeBody, ""});
  }
  // The wake alarm asks no setting and is the one notification here that carries a sound.
  if (wake && *wake > now) out.push_back({NotificationKind::Wake, *wake, kWakeBody, kAlarmSound});
}

// The comparison is strict, so times exactly 12 hours apart do not match. Nights with equal times
// lie about 24 hours apart, so a chosen time falls on at most one of them.
bool near(Date a, Date b) { return std::fabs(secondsBetween(a, b)) < kHalfDaySeconds; }

bool isOwnBody(const std::string& body) {
  return body == kBedtimeBody || body == kEarlyBedtimeBody || body == kWakeBody;
}

}  // namespace

Date atLocalTime(std::tm day, int days, int hour, int minute) {
  day.tm_mday += days;
  day.tm_hour = hour;
  day.tm_min = minute;
  day.tm_sec = 0;
  // With -1 mktime works out whether summer time holds on the new day; the flag carried over from
  // day could be wrong across a clock change and move the result by an hour.
  day.tm_isdst = -1;
  return dateFromMillis(static_cast<std::int64_t>(std::mktime(&day)) * 1000);
}

Date planBedtime(Date evening, const PlanTimes& times) {
  const auto day = timeofday::localCalendar(evening);
  if (!day) return evening;
  const int h = times.bedHour;
  if (h >= 6 && h <= 11) return atLocalTime(*day, 0, h + 12, times.bedMinute);
  return atLocalTime(*day, 1, h == 12 ? 0 : h, times.bedMinute);
}

Date planWakeTime(Date bedtime, const PlanTimes& times) {
  // 12 % 12 is 0, so a wake hour of 12 is tried as midnight and then as noon.
  const int morning = times.wakeHour % 12;
  const Date wake = nextOccurrenceAfter(bedtime, morning, times.wakeMinute);
  // For a bedtime of 2:00 and wake figures of 1:00, the morning reading lies 23 hours ahead, over
  // the limit, so 13:00 is taken, a night of 11 hours.
  if (secondsBetween(bedtime, wake) <= kLongestPlanNightSeconds) return wake;
  return nextOccurrenceAfter(bedtime, morning + 12, times.wakeMinute);
}

std::vector<PlanOccurrence> planOccurrences(const WeekPlan& plan, Date from, Date to) {
  std::vector<PlanOccurrence> out;
  if (!(from < to)) return out;
  if (std::none_of(plan.nights.begin(), plan.nights.end(), [](const PlanNight& n) { return n.on && n.times; }))
    return out;
  // A night's wake time lies at most two days after the noon of its evening: start two days back.
  const auto first = timeofday::localCalendar(addSeconds(from, -2 * kDaySeconds));
  if (!first) return out;
  for (int d = 0;; ++d) {
    const Date noon = atLocalTime(*first, d, 12, 0);
    // A bedtime comes after its evening's noon and the wake time after that, so no later evening
    // can end by to.
    if (noon > to) break;
    // The weekday is read back from noon, because atLocalTime moves a copy and leaves the tm_wday
    // of first on the starting day.
    const auto day = timeofday::localCalendar(noon);
    if (!day) break;
    const PlanNight& night = plan.nights[static_cast<std::size_t>(day->tm_wday % kWeekNights)];
    if (!night.on || !night.times) continue;
    const Date bed = planBedtime(noon, *night.times);
    const Date wake = planWakeTime(bed, *night.times);
    if (wake > from && wake <= to) out.push_back({day->tm_wday, bed, wake});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.wakeTime < b.wakeTime; });
  return out;
}

namespace {
bool silenced(const WeekPlan& plan, const PlanOccurrence& o) {
  // A skip names one night by its exact wake instant, so it no longer matches once that night's
  // wake time moves. A pause goes by bedtime, and a bedtime equal to its end rings.
  return (plan.skip && *plan.skip == o.wakeTime) || (plan.pause && o.bedtime < *plan.pause);
}
}  // namespace

std::optional<Date> nextRingingPlanWake(const WeekPlan& plan, Date now) {
  for (const PlanOccurrence& o : planOccurrences(plan, now, addSeconds(now, kAlarmHorizonSeconds)))
    if (!silenced(plan, o)) return o.wakeTime;
  return std::nullopt;
}

std::vector<PlannedNotification> derivedNotifications(const AlarmInputs& in, Date now) {
  std::vector<PlannedNotification> out;
  const ChosenNight& chosen = in.chosen;
  // Added without asking silenced, so a skip or a pause does not quiet the chosen night.
  addNight(out, chosen.bedtime, chosen.wakeTime, in.settings, now);
  for (const PlanOccurrence& o : planOccurrences(in.plan, now, addSeconds(now, kAlarmHorizonSeconds))) {
    if (silenced(in.plan, o)) continue;
    std::optional<Date> bed = o.bedtime, wake = o.wakeTime;
    // The two times are dropped separately: for a plan night from 22:00 to 7:00, a chosen bedtime
    // of 23:30 without a wake time removes the bedtime reminders and leaves the 7:00 alarm.
    for (const ChosenNight* own : {&chosen, &in.lived}) {
      if (own->bedtime && near(*own->bedtime, o.bedtime)) bed.reset();
      if (own->wakeTime && near(*own->wakeTime, o.wakeTime)) wake.reset();
    }
    addNight(out, bed, wake, in.settings, now);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
  // Two sources naming the same instant ring once.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const auto& a, const auto& b) { return a.fireDate == b.fireDate && a.kind == b.kind; }),
            out.end());
  return out;
}

std::vector<PlannedNotification> derivedNotifications(const AlarmInputs& in, const std::vector<PendingAlarm>& pending,
                                                      Date now) {
  std::vector<PlannedNotification> out = derivedNotifications(in, now);
  if (in.planKnown) return out;
  for (const PendingAlarm& p : pending) {
    if (!(p.tag == kPlanTag || (p.tag.empty() && isOwnBody(p.alertBody))) || p.fireDate <= now) continue;
    const bool wake = p.alertBody == kWakeBody;
    const NotificationKind kind = wake                          ? NotificationKind::Wake
                                  : p.alertBody == kBedtimeBody ? NotificationKind::Bedtime
                                                                : NotificationKind::EarlyBedtime;
    // The bedtime a pending reminder stands for.
    const Date at =
        kind == NotificationKind::EarlyBedtime ? addSeconds(p.fireDate, kEarlyBedtimeLeadSeconds) : p.fireDate;
    const std::optional<Date>& chosen = wake ? in.chosen.wakeTime : in.chosen.bedtime;
    if (chosen && near(*chosen, at)) continue;
    // Instant and text are passed on unchanged, so alarmChanges finds the same key and leaves the
    // pending notification in place.
    out.push_back({kind, p.fireDate, p.alertBody, wake ? kAlarmSound : ""});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
  return out;
}

AlarmChanges alarmChanges(const std::vector<PlannedNotification>& derived, const std::vector<PendingAlarm>& pending,
                          Date now) {
  AlarmChanges changes;
  using Key = std::tuple<Date, std::string>;
  std::multiset<Key> wanted;
  for (const auto& n : derived) wanted.insert({n.fireDate, n.alertBody});
  std::set<Key> present;
  for (const PendingAlarm& p : pending) {
    const bool ours = p.tag == kPlanTag || (p.tag.empty() && isOwnBody(p.alertBody));
    if (!ours) continue;
    const Key k{p.fireDate, p.alertBody};
    const auto it = wanted.find(k);
    // The first pending entry of a key stays; another with the same instant and text is cancelled,
    // or the alarm would ring twice.
    if (it == wanted.end() || present.count(k) != 0) {
      changes.cancel.push_back(p.id);
      continue;
    }
    present.insert(k);
  }
  for (const auto& n : derived) {
    if (present.count({n.fireDate, n.alertBody}) != 0 || n.fireDate <= now) continue;
    // At 21:10 a reminder due at 21:30 is 20 minutes ahead and is not added. One already pending
    // has left the loop at the check above.
    if (n.kind == NotificationKind::EarlyBedtime && secondsBetween(now, n.fireDate) <= kEarlyBedtimeLeadSeconds)
      continue;
    changes.schedule.push_back(n);
  }
  return changes;
}

}  // namespace bedwise::record
