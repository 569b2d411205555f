// Schedules notifications one after another in a data folder, printing each id once its schedule
// call has returned, until it is killed. The kill test reads the folder afterwards.
#include <cstdio>
#include <string>

#include <QString>

#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace bedwise;
  platform::ManualClock clock(dateFromMillis(1'700'000'000'000));
  platform::NotificationScheduler scheduler(clock, QString::fromLocal8Bit(argv[1]));
  for (int i = 0;; ++i) {
    platform::LocalNotification n;
    n.fireDate = dateFromMillis(1'800'000'000'000 + i * 1000LL);
    n.alertBody = "Wake Up Time! " + std::to_string(i) + std::string(20000, '.');
    n.soundName = "alarm-clock-sound.caf";
    const std::string id = scheduler.scheduleLocalNotification(n);
    std::printf("%s\n", id.c_str());
    std::fflush(stdout);
  }
}
