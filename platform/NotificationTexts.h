#pragma once
// How a local notification reads. A notification keeps its English text (it is found by it to be
// cancelled, also after a change of language) and is worded at display.
#include <QString>

#include <string>

#include "platform/NotificationScheduler.h"

namespace bedwise::platform {

// A notification's body or action in the person's language; a text of unknown origin as it is.
QString notificationText(const std::string& text);
// The text a missed notification is listed with: "Wake Up Time! (due 7:00 AM)".
QString missedNotificationText(const LocalNotification& notification);
// The text a late notification is shown with: "Wake Up Time! (late: was due 7:00 AM)".
QString lateNotificationText(const LocalNotification& notification);

}  // namespace bedwise::platform
