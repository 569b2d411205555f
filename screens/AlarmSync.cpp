/*
 * Turns the difference between the derived alarms and the scheduler's pending ones into cancel and
 * schedule calls. Changes to the plan or settings come in through ScreenContext, which refreshes
 * alarmInputs and then calls the application's callback or, without one, the sync itself. Nothing
 * is remembered here between runs: each sync reads the pending list afresh.
 */
#include "screens/AlarmSync.h"

#include <QTimeZone>

namespace bedwise::screens {

bool syncAlarms(platform::NotificationScheduler& scheduler, const record::AlarmInputs& inputs, Date now) {
  std::vector<record::PendingAlarm> pending;
  for (const auto& n : scheduler.scheduledLocalNotifications())
    pending.push_back({n.id, n.fireDate, n.alertBody, n.tag});
  const record::AlarmChanges changes =
      record::alarmChanges(record::derivedNotifications(inputs, pending, now), pending, now);
  for (const auto& id : changes.cancel) scheduler.cancelLocalNotification(id);
  const std::string zone = QTimeZone::systemTimeZoneId().toStdString();
  for (const record::PlannedNotification& planned : changes.schedule) {
    platform::LocalNotification n;
    n.fireDate = planned.fireDate;
    n.alertBody = planned.alertBody;
    n.alertAction = record::kAlertAction;
    n.soundName = planned.soundName;
    n.timeZone = zone;
    // The tag comes back with the pending list on the next sync, where alarmChanges gets it along
    // with id, date and text.
    n.tag = record::kPlanTag;
    scheduler.scheduleLocalNotification(std::move(n));
  }
  return !changes.empty();
}

std::optional<platform::LocalNotification> nextWakeAlarm(const platform::NotificationScheduler& scheduler) {
  for (const auto& n : scheduler.scheduledLocalNotifications())  // earliest first
    if (!n.soundName.empty()) return n;
  return std::nullopt;
}

}  // namespace bedwise::screens

#include "platform/Clock.h"
#include "screens/ScreenContext.h"

namespace bedwise::screens {

void ScreenContext::planChanged(const record::WeekPlan& plan) {
  alarmInputs.plan = plan;
  alarmsChanged();
}

void ScreenContext::alarmsChanged() {
  alarmInputs.settings = alarmSettings;
  if (onAlarmsChanged) return onAlarmsChanged();
  // Until alarmInputsKnown is set, a sync would compare the pending alarms with unfilled inputs,
  // so they are left alone.
  if (notifications && clock && alarmInputsKnown) syncAlarms(*notifications, alarmInputs, clock->now());
}

}  // namespace bedwise::screens
