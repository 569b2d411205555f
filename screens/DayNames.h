#pragma once
// Short weekday names in the person's language ("Tue"): Bedwise's own, so they follow the
// translation rather than the system locale, the same on every screen and in the tray.
#include <QString>

#include "time/Date.h"

namespace bedwise::screens {

// 0 = Sunday .. 6 = Saturday; empty outside.
QString shortDayName(int weekday);
// The weekday an instant falls on in local time (TZ).
QString shortDayName(Date instant);

}  // namespace bedwise::screens
