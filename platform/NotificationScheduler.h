#pragma once
// Local notifications: scheduled with a fire date, kept in the data directory so they survive a
// restart, delivered at their fire date through the Clock. What delivery does (the foreground
// alert, a desktop notification, the sound) is decided by the delivery handler the app installs.
//
// The timers stand still while the machine sleeps: on a jump of the wall clock (a resume, a clock
// change) what is due is delivered at once, and said to be late or missed by how long ago it fell
// due.
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "platform/Clock.h"
#include "time/Date.h"

namespace bedwise::platform {

struct LocalNotification {
  std::string id;  // given by the scheduler
  Date fireDate{};
  std::string alertBody;    // "Wake Up Time!"
  std::string alertAction;  // "Go To App"
  std::string soundName;    // "alarm-clock-sound.caf", or empty for none
  std::string timeZone;     // the device's time zone name at scheduling
  std::string tag;          // who keeps it: "plan" (derived from the schedule), "snooze"; empty for none
};

// How a notification is delivered. OnTime: at its fire date, or less than kLateAfter after it.
// Late: up to kMissedAfter after it (the machine was asleep); it still rings. Missed: longer
// after it, or its time passed while the program was not running; it is only listed.
enum class DeliveryKind { OnTime, Late, Missed };

class NotificationScheduler {
 public:
  static constexpr Millis kLateAfter{60'000};
  static constexpr Millis kMissedAfter{30 * 60'000};

  // Pending notifications are read from, and kept in, dataDir. Those whose time passed while the
  // program was not running are delivered as missed on the next deliverDue() (the app calls it
  // once after start-up).
  NotificationScheduler(Clock& clock, QString dataDir);
  ~NotificationScheduler();
  NotificationScheduler(const NotificationScheduler&) = delete;
  NotificationScheduler& operator=(const NotificationScheduler&) = delete;

  // Returns the new notification's id.
  std::string scheduleLocalNotification(LocalNotification notification);
  // Stale ids are ignored.
  void cancelLocalNotification(const std::string& id);
  // Pending ones, earliest first.
  std::vector<LocalNotification> scheduledLocalNotifications() const;

  // Called on the main thread for each notification that falls due, with how late it is.
  using Delivery = std::function<void(const LocalNotification&, DeliveryKind)>;
  void setDelivery(Delivery delivery);
  // Delivers everything due now (also what was missed before start) and arms the next timer. Also
  // called on every jump of the clock's wall time once a timer is armed (before the app's first
  // call, what is due waits for it).
  void deliverDue();

 private:
  struct Impl;
  Impl* d_;
};

}  // namespace bedwise::platform
