/*
 * Sets up the record store at launch and shows local notifications as alerts. didFinishLaunching
 * points the store at the service, then creates a first record if none exists under the name
 * getUnique derives from the vendor identifier. Notifications that arrive while the app is active
 * become non-blocking boxes, whose end is passed on through alertClosed.
 */
#include "app/AppDelegate.h"

#include <QMessageBox>
#include <QPushButton>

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
  if (alert_) delete alert_.data();
}

bool AppDelegate::didFinishLaunching() {
  store_.configureStore(applicationId_, clientKey_);
  const std::string className = getUnique();
  // An existing record ends the launch work here, so the first-launch values are not written over
  // saved ones.
  if (store_.countRecords(className) != 0) return true;
  auto record = store_.makeRecord(className);
  for (auto& [key, value] : record::firstLaunchValues()) record->writeKey(key, std::move(value));
  record->queueSave();
  // Held in created_ so that the record outlives this call, which returns with the save only
  // queued.
  created_ = std::move(record);
  return true;
}

std::string AppDelegate::getUnique() const { return record::classNameForVendorIdentifier(vendorIdentifier_); }

void AppDelegate::didReceiveLocalNotification(const platform::LocalNotification& notification, bool active) {
  if (!active) return;
  // Like the phone's alert view: it does not block, and closing it has no further effect. A second
  // notification while one is shown gets its own alert.
  auto* box = new QMessageBox(window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Alert"));
  box->setIcon(QMessageBox::NoIcon);
  box->setText(QString::fromStdString(notification.alertBody));
  box->setAccessibleName(QStringLiteral("Alert"));
  box->setAccessibleDescription(QString::fromStdString(notification.alertBody));
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
  box->setDefaultButton(ok);
  // Enter and Escape both press this one button, so either key ends in the same finished signal.
  box->setEscapeButton(ok);
  connect(box, &QMessageBox::finished, this, &AppDelegate::alertClosed);
  alert_ = box;
  box->open();
}

}  // namespace bedwise::app
