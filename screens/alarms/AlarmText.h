#pragma once
// Reading and rewriting a night's alarm string (entry n of the record's alarms, 0 = Sunday to
// Monday) for the week table and the night editor, and the texts both use for nights and days. The string keeps
// two-digit fields at positions 0, 2 (bedtime, always an evening time) and 5, 7 (wake time, always a morning time);
// nothing else is read.
#include <optional>
#include <string>

#include <QString>
#include <QTime>

#include "record/WeekPlan.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace bedwise::screens::alarmtext {

enum class Half { Bed, Wake };

// Shown for a half whose fields are missing or not two digits each.
inline constexpr const char* kUnreadableTime = "--:--";

// The time of day a half stands for, read as the week plan reads it (record::clockTimes): a bedtime
// figure of 11:30 is 23:30, of 01:00 is 01:00; invalid when the entry is absent, not text, too short
// for that half or holds something other than digits there.
QTime alarmClockTime(const std::optional<std::string>& entry, Half half);

// That time on the person's clock ("11:30 PM" or "23:30"); kUnreadableTime when it is invalid.
QString alarmLabelText(const std::optional<std::string>& entry, Half half);

// Where a picker for that half starts: that time, as the labels show it; 23:30 and 07:30 when the
// half is unreadable.
QTime alarmPickerTime(const std::optional<std::string>& entry, Half half);

// The entry after confirming one half: part (five characters, '1045 ') in that half's place, the
// other half's five characters kept, then "0". An entry shorter than 10 characters is padded with
// blanks first, so the half that was never confirmed stays unreadable instead of shifting.
std::string rewriteAlarm(const std::string& entry, Half half, const std::string& part);

// The compact time text padded to five characters: '930 ' becomes '0930 '.
std::string alarmPart(const std::string& compactText);

// Entry `night` of the record's alarms as text; nothing without a record, array, entry or text.
std::optional<std::string> readNightAlarm(const store::StoredObject* record, int night);

// A night as the week table's rows name it: "Sunday to Monday"; and as its title: "Sunday → Monday".
QString nightName(int night);
QString nightTitle(int night);
// A day as "Tue 24 Dec"; a planned wake time as "Thu 11 Jan, 7:30 AM" (local time, the person's clock).
QString dayText(const record::LocalDay& day);
QString wakeText(Date wake);

}  // namespace bedwise::screens::alarmtext
