#pragma once
// Keeps the scheduler's pending notifications in line with the alarms derived from the schedule
// (record/AlarmPlan.h): cancels what is no longer derived, adds what is missing, leaves the rest.
#include <optional>

#include "platform/NotificationScheduler.h"
#include "record/AlarmPlan.h"
#include "time/Date.h"

namespace bedwise::screens {

// Gives whether anything changed.
bool syncAlarms(platform::NotificationScheduler& scheduler, const record::AlarmInputs& inputs, Date now);

// The next notification that rings with a sound (a wake alarm, a snoozed one included), if any.
std::optional<platform::LocalNotification> nextWakeAlarm(const platform::NotificationScheduler& scheduler);

}  // namespace bedwise::screens
