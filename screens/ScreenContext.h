#pragma once
// What every screen is given: the record store, the clock, the notification scheduler and the
// device's vendor identifier (the record class name is derived from it).
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QUrl>

#include "record/AlarmPlan.h"
#include "record/AlarmSettings.h"
#include "record/SleepRecord.h"
#include "store/RecordStore.h"

class QObject;
namespace bedwise::platform {
class Clock;
class NotificationScheduler;
}  // namespace bedwise::platform

namespace bedwise::screens {

class AlarmSituation;

struct ScreenContext {
  store::RecordStore* store = nullptr;
  platform::Clock* clock = nullptr;
  platform::NotificationScheduler* notifications = nullptr;
  std::string vendorIdentifier;              // "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"
  QString articleAddress;                    // the learn-more article
  std::function<void(const QUrl&)> openUrl;  // opens an address in the desktop's browser
  QString dataDirectory;                     // where backups and the device identity file are kept
  bool sharedServer = false;                 // the record lives on a remote server other devices can reach
  // The home screen's view ("set-up", "tonight" or "sleep") to lay out before its record is known,
  // and whom it tells each view a record has it show; either may be empty.
  QString firstHomeView;
  std::function<void(const QString& view)> homeViewShown;
  // The record under the screens was replaced (an import, another device's record): screens that
  // hold a copy load again. May be empty.
  std::function<void()> recordReplaced;
  // Auto sleep, bedtime alerts and snooze as last read by the home screen or saved by the settings
  // screen; the alarm that rings reads the snooze length from here.
  record::AlarmSettings alarmSettings;
  // What the alarms are derived from besides those settings: the week plan, the night chosen on the
  // home screen and the night last lived. A screen that changes any of them calls alarmsChanged().
  record::AlarmInputs alarmInputs;
  bool alarmInputsKnown = false;  // set once a record has filled alarmInputs
  // The app's: keeps the pending notifications in line and tells whoever shows the next alarm.
  // Unset (a screen tested alone), alarmsChanged() keeps them in line itself.
  std::function<void()> onAlarmsChanged;
  void alarmsChanged();
  // What this computer does for the alarm (waking from sleep, sound device, start at login); the
  // application's. Null for a screen tested alone.
  AlarmSituation* alarmSituation = nullptr;
  // The night the night editor works on (0 = Sunday to Monday), set by the week table before it asks
  // for the editor.
  int editedNight = 0;
  // The week plan (a night's times or switch, the skip, the pause) was changed and its save queued:
  // the alarms follow it.
  void planChanged(const record::WeekPlan& plan);

  // The record class name: "z" and the vendor identifier's 32 digits.
  std::string getUnique() const { return record::classNameForVendorIdentifier(vendorIdentifier); }

  // How a screen gets the device's record: `show` is called on the UI thread with the record, or
  // nullptr when there is none, unless `screen` is gone by then. The application fetches off the
  // UI thread and calls back when the answer arrives, so the window never waits on the network;
  // left unset, the record is fetched at once on the calling thread, which only tests that drive
  // one screen step by step want.
  using RecordHandler = std::function<void(std::shared_ptr<store::StoredObject>)>;
  std::function<void(QObject* screen, RecordHandler show)> fetchRecord;

  void fetchUser(QObject* screen, RecordHandler show) const {
    if (fetchRecord) return fetchRecord(screen, std::move(show));
    show(store ? store->fetchFirstRecord(getUnique()) : nullptr);
  }
  // The same for a screen that shows a record already and looks for another device's changes: it
  // goes on taking taps meanwhile. Unset: as fetchUser.
  std::function<void(QObject* screen, RecordHandler show)> refetchRecord;
  void refetchUser(QObject* screen, RecordHandler show) const {
    if (refetchRecord) return refetchRecord(screen, std::move(show));
    fetchUser(screen, std::move(show));
  }
};

}  // namespace bedwise::screens
