#pragma once
// Counts of hours, minutes and seconds as the screens show them ("8 hrs", "5 mins", "30 min",
// "12 secs"), in the person's language with its plural forms. In English they keep the plain
// forms the screens have always shown, "1 hrs" included.
#include <QString>

namespace bedwise::platform {

QString hoursText(int n);
QString minutesText(int n);
QString minutesShortText(int n);
QString secondsText(int n);

}  // namespace bedwise::platform
