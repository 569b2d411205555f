#include "platform/TimeTexts.h"

#include <QCoreApplication>

namespace bedwise::platform {

QString hoursText(int n) { return QCoreApplication::translate("TimeTexts", "%n hrs", nullptr, n); }
QString minutesText(int n) { return QCoreApplication::translate("TimeTexts", "%n mins", nullptr, n); }
QString minutesShortText(int n) { return QCoreApplication::translate("TimeTexts", "%n min", nullptr, n); }
QString secondsText(int n) { return QCoreApplication::translate("TimeTexts", "%n secs", nullptr, n); }

}  // namespace bedwise::platform
