/*
 * Runs the launch against the record store and shows arriving local notifications as alerts.
 * didFinishLaunching() configures the store and asks for a count off the UI thread; the answer
 * comes back on that thread to countArrived(), which makes a record only for a count of zero, then
 * sets launchFinished_ and emits launchFinished(). waitForLaunch() relies on that flag and signal
 * to hold back an early quit.
 */
#include "app/start/AppDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/Alert.h"
#include "platform/Background.h"
#include "platform/NotificationTexts.h"

#include "record/SleepRecord.h"
#include "store/RecordStore.h"
#include "store/StoredObject.h"

namespace bedwise::app {

AppDelegate::AppDelegate(store::RecordStore& store, std::string vendorIdentifier, std::string applicationId,
                         std::string clientKey, QObject* parent)
    : QObject(parent),
      store_(store),
      vendorIdentifier_(std::move(vendorIdentifier)),
      applicationId_(std::move(applicationId)),
      clientKey_(std::move(clientKey)) {}

AppDelegate::~AppDelegate() {
  // An alert destroyed earlier has already set the QPointer to null, so it is not deleted twice.
  if (alert_) delete alert_.data();
}

bool AppDelegate::didFinishLaunching() {
  store_.configureStore(applicationId_, clientKey_);
  // The QPointer is made here, while the delegate exists; it reads null once the delegate is gone,
  // however late the count arrives.
  store_.countRecordsInBackground(getUnique(), [self = QPointer<QObject>(this), this](std::int64_t count) {
    platform::onUiThread(self, [this, count] { countArrived(count); });
  });
  return true;
}

void AppDelegate::countArrived(std::int64_t count) {
  if (count == 0) {
    auto record = store_.makeRecord(getUnique());
    for (auto& [key, value] : record::firstLaunchValues()) record->writeKey(key, std::move(value));
    record->queueSave();
    created_ = std::move(record);
  }
  // Set before the signal, so that a slot asking launchHasFinished() already gets true.
  launchFinished_ = true;
  emit launchFinished();
}

std::string AppDelegate::getUnique() const { return record::classNameForVendorIdentifier(vendorIdentifier_); }

void AppDelegate::didReceiveLocalNotification(const platform::LocalNotification& notification, bool active) {
  if (!active) return;
  // It does not block, and closing it has no further effect. A second notification while one is
  // shown gets its own alert.
  QMessageBox* box =
      platform::showAlert(window_, tr("Alert"), platform::notificationText(notification.alertBody), tr("OK"));
  connect(box, &QMessageBox::finished, this, &AppDelegate::alertClosed);
  alert_ = box;
}

void AppDelegate::followApplicationState() {
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      applicationWillEnterForeground();
      applicationDidBecomeActive();
    } else if (state == Qt::ApplicationInactive) {
      applicationWillResignActive();
    } else {
      // Hidden and suspended both end up here.
      applicationDidEnterBackground();
    }
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

void AppDelegate::waitForLaunch(int limitMs) {
  // The signal is not repeated: waiting after it has gone out would last the full limit.
  if (launchFinished_) return;
  QEventLoop loop;
  connect(this, &AppDelegate::launchFinished, &loop, &QEventLoop::quit);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace bedwise::app
