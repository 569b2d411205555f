#pragma once
// What every screen is given: the record store, the clock, the notification scheduler and the
// device's vendor identifier (the record class name is derived from it).
#include <functional>
#include <string>

#include <QString>
#include <QUrl>

#include "record/AlarmSettings.h"
#include "record/SleepRecord.h"

namespace bedwise::store { class RecordStore; }
namespace bedwise::platform {
class Clock;
class NotificationScheduler;
}  // namespace bedwise::platform

namespace bedwise::screens {

struct ScreenContext {
  store::RecordStore* store = nullptr;
  platform::Clock* clock = nullptr;
  platform::NotificationScheduler* notifications = nullptr;
  std::string vendorIdentifier;  // "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"
  QString articleAddress;        // the learn-more article
  std::function<void(const QUrl&)> openUrl;  // opens an address in the desktop's browser
  QString dataDirectory;         // where backups and the device identity file are kept
  bool sharedServer = false;     // the record lives on a remote server other devices can reach
  // The record under the screens was replaced (an import, another device's record): screens that
  // hold a copy load again. May be empty.
  std::function<void()> recordReplaced;
  // Auto sleep, bedtime alerts and snooze as last read by the home screen or saved by the settings
  // screen; the alarm that rings reads the snooze length from here.
  record::AlarmSettings alarmSettings;

  // The record class name: "z" and the vendor identifier's 32 digits.
  std::string getUnique() const { return record::classNameForVendorIdentifier(vendorIdentifier); }
};

}  // namespace bedwise::screens
