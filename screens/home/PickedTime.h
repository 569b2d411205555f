#pragma once
// Turns a time of day chosen on a picker into an instant: the picker keeps no day, so the day is
// the one on which that time of day next comes round.
#include "time/Date.h"

namespace bedwise::screens {

// The first instant strictly after `after` whose local time (TZ) is hour:minute:00.
// A time that falls in a daylight-saving gap lands where mktime puts it (02:30 becomes 03:30).
Date nextOccurrenceAfter(Date after, int hour, int minute);

}  // namespace bedwise::screens
