#include "platform/NotificationTexts.h"

#include <QCoreApplication>

#include "platform/ClockText.h"

namespace bedwise::platform {
namespace {

constexpr char kContext[] = "bedwise::platform::NotificationTexts";

// The texts the screens give their notifications.
[[maybe_unused]] constexpr const char* kNotificationTexts[] = {
    QT_TRANSLATE_NOOP("bedwise::platform::NotificationTexts", "Sleep time"),
    QT_TRANSLATE_NOOP("bedwise::platform::NotificationTexts", "Less than 30 mins until bedtime!"),
    QT_TRANSLATE_NOOP("bedwise::platform::NotificationTexts", "Wake Up Time!"),
    QT_TRANSLATE_NOOP("bedwise::platform::NotificationTexts", "Go To App"),
};

}  // namespace

QString notificationText(const std::string& text) {
  if (text.empty()) return {};
  return QCoreApplication::translate(kContext, text.c_str());
}

QString missedNotificationText(const LocalNotification& n) {
  //: A notification that was due while Bedwise was not running: "Wake Up Time! (due 7:00 AM)"
  return QCoreApplication::translate("bedwise::platform::NotificationTexts", "%1 (due %2)")
      .arg(notificationText(n.alertBody), clocktext::timeOfDay(n.fireDate));
}

QString lateNotificationText(const LocalNotification& n) {
  //: A notification delivered when the computer woke after its time: "Wake Up Time! (late: was due 7:00 AM)"
  return QCoreApplication::translate("bedwise::platform::NotificationTexts", "%1 (late: was due %2)")
      .arg(notificationText(n.alertBody), clocktext::timeOfDay(n.fireDate));
}

}  // namespace bedwise::platform
