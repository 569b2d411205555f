#pragma once
// The application delegate: the launch (the record store is configured and the device's record is
// made when the service has none), the record class name, and the arrival of a local notification.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/NotificationScheduler.h"

namespace bedwise::store {
class RecordStore;
class StoredObject;
}  // namespace bedwise::store

namespace bedwise::app {

class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // The identifier and key are handed to the store once, at launch.
  AppDelegate(store::RecordStore& store, std::string vendorIdentifier, std::string applicationId, std::string clientKey,
              QObject* parent = nullptr);
  ~AppDelegate() override;

  QWidget* window() const { return window_; }
  void setWindow(QWidget* window) { window_ = window; }

  // Configures the store and counts the device's records off the UI thread, returning at once.
  // When the count arrives: a class with no record gets one, made with the first-launch values and
  // its save queued without waiting; then launchFinished(). A failed count (-1) makes nothing: the
  // class may already hold the record, and it must never get a second one. Always true.
  bool didFinishLaunching();
  bool launchHasFinished() const { return launchFinished_; }

  // "z" and the vendor identifier's 32 upper-case hex digits.
  std::string getUnique() const;

  // In front: an alert titled "Alert" with the body and a single "OK". Otherwise nothing; the
  // desktop has already shown the notification.
  void didReceiveLocalNotification(const platform::LocalNotification& notification, bool active);

  // Lifecycle calls; there is nothing to do at any of them.
  void applicationWillResignActive() {}
  void applicationDidEnterBackground() {}
  void applicationWillEnterForeground() {}
  void applicationDidBecomeActive() {}
  void applicationWillTerminate() {}
  // The application's state and its end, told through the lifecycle calls above.
  void followApplicationState();
  // A quit right after the start: the count may still be on its way, and on a first launch the
  // device's record is made when it arrives. Lets it, for up to `limitMs`; a launch that does not
  // finish in time makes the record at the next start instead.
  void waitForLaunch(int limitMs);

  // The record made by this launch, if any (its save may still be running).
  std::shared_ptr<store::StoredObject> createdRecord() const { return created_; }
  // The alert on screen, if any.
  QMessageBox* visibleAlert() const { return alert_; }

 signals:
  void alertClosed();
  // The count has been answered (or has failed) and, on a first launch, the record's save is
  // queued: a fetch of the record from now on is answered after that save.
  void launchFinished();

 private:
  store::RecordStore& store_;
  const std::string vendorIdentifier_;
  const std::string applicationId_;
  const std::string clientKey_;
  QPointer<QWidget> window_;
  QPointer<QMessageBox> alert_;
  std::shared_ptr<store::StoredObject> created_;
  bool launchFinished_ = false;

  void countArrived(std::int64_t count);
};

}  // namespace bedwise::app
