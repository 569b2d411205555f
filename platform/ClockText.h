#pragma once
// Times of day as the person reads and types them: the clock of their locale (12- or 24-hour, as
// LC_TIME says through QLocale::system()), the same text on every screen, in the tray, the
// notifications and the history. One function for each kind of time text; the record's own forms
// (alarm strings, dates on the wire and in files) are not these and stay as they are.
#include <optional>

#include <QLocale>
#include <QString>
#include <QTime>

#include "time/Date.h"

namespace bedwise::platform::clocktext {

// The locale's short time format, without seconds or a time zone: "h:mm AP" (en_US), "HH:mm"
// (en_GB, de_DE). Pickers show this format.
QString timeFormat(const QLocale& locale = QLocale());
// Whether that format is the twelve-hour clock.
bool twelveHour(const QLocale& locale = QLocale());

// A time of day: "10:45 PM" (en_US), "22:45" (en_GB, de_DE). Empty for an invalid time.
QString timeOfDay(QTime time, const QLocale& locale = QLocale());
// The local time of day (TZ) of an instant, as above.
QString timeOfDay(Date instant, const QLocale& locale = QLocale());
// A whole hour as a chart axis names it: "10 PM" (en_US), "22:00" (en_GB, de_DE); hour 0..23.
QString hourMark(int hour, const QLocale& locale = QLocale());

// What a person typed for a time of day, read in the locale: "22", "22:30", "2230", "22.30",
// "10:30 pm", "10:30pm", "10 PM", "10:30 p.m." and the locale's own AM/PM texts. An hour of 13 and
// more is a 24-hour time whatever the locale; "12 am" is midnight. Nothing for anything else.
std::optional<QTime> parseTime(const QString& typed, const QLocale& locale = QLocale());

}  // namespace bedwise::platform::clocktext
