#include "screens/settings/SettingsViewController.h"

#include <QLabel>
#include <QPushButton>

#include "platform/Stepper.h"
#include "record/SleepRecord.h"
#include "store/RecordStore.h"
#include "ui_SettingsViewController.h"

#include "screens/AccessibleText.h"

namespace bedwise::screens {

namespace {

// The service keeps one type per key: a number written over a key stored as another type would be
// refused, and with it the whole save, so such a key is left as it is and the others still go out.
void writeNumber(store::StoredObject& record, const char* key, std::int32_t value) {
  const store::Value current = record.readKey(key);
  if (!current.isNull() && !current.isNumber()) return;
  record.writeKey(key, store::Value(value));
}
}  // namespace

SettingsViewController::SettingsViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::SettingsViewController>()) {
  ui_->setupUi(this);
  connect(ui_->autoSleepButton, &QAbstractButton::clicked, this, &SettingsViewController::autoSleep);
  connect(ui_->bedtimeAlertsButton, &QAbstractButton::clicked, this, &SettingsViewController::bedtimeAlerts);
  connect(ui_->snoozeStepper, &platform::Stepper::valuePushed, this, &SettingsViewController::snoozeStepperPressed);
  connect(ui_->wantedStepper, &platform::Stepper::valuePushed, this, &SettingsViewController::wantedStepperPressed);
  connect(ui_->saveButton, &QAbstractButton::clicked, this, &SettingsViewController::saveSettings);
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::viewDidLoad() {
  uniqueID = context_.getUnique();
  // Used only here; a save reads the record again.
  const std::shared_ptr<store::StoredObject> record =
      context_.store ? context_.store->fetchFirstRecord(uniqueID) : nullptr;
  const store::StoredObject* r = record.get();

  autoSleepInt = record::readInt(r, record::key::autoSleep);
  showFlag(autoSleepInt, ui_->autoSleepButton, ui_->autoSleepOnLabel, ui_->autoSleepOffLabel);
  bedtimeAlertsInt = record::readInt(r, record::key::bedtimeAlerts);
  showFlag(bedtimeAlertsInt, ui_->bedtimeAlertsButton, ui_->bedtimeAlertspOnLabel, ui_->bedtimeAlertsOffLabel);

  snoozeInt = record::readInt(r, record::key::snooze);
  ui_->snoozeStepper->setValue(static_cast<double>(snoozeInt));
  displaySnooze();

  wantedHrs = record::readInt(r, record::key::wantHrs);
  wantedMins = record::readInt(r, record::key::wantMins);
  displayWanted();
  // The stepper holds single-precision hours: 7 h 20 min sits at 7.3333335.
  ui_->wantedStepper->setValue(static_cast<double>(static_cast<float>(wantedHrs + wantedMins / 60.0)));
}

void SettingsViewController::showFlag(std::int32_t flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel) {
  onLabel->setVisible(flag != 0);
  offLabel->setVisible(flag == 0);
  // The button that switches the setting also says where it stands, so a screen reader on the
  // button hears "Auto sleep, ON" without looking for the label beside it.
  button->setAccessibleDescription(flag != 0 ? onLabel->text() : offLabel->text());
}

void SettingsViewController::toggle(std::int32_t& flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel) {
  flag = flag != 0 ? 0 : 1;
  showFlag(flag, button, onLabel, offLabel);
}

void SettingsViewController::autoSleep() {
  toggle(autoSleepInt, ui_->autoSleepButton, ui_->autoSleepOnLabel, ui_->autoSleepOffLabel);
}

void SettingsViewController::bedtimeAlerts() {
  toggle(bedtimeAlertsInt, ui_->bedtimeAlertsButton, ui_->bedtimeAlertspOnLabel, ui_->bedtimeAlertsOffLabel);
}

void SettingsViewController::snoozeStepperPressed() {
  snoozeInt = static_cast<std::int32_t>(ui_->snoozeStepper->value());
  displaySnooze();
}

void SettingsViewController::wantedStepperPressed() {
  const double v = ui_->wantedStepper->value();
  wantedHrs = static_cast<std::int32_t>(v);
  // Truncated, never rounded: 7.999 h is 7 hrs 59 mins.
  wantedMins = static_cast<std::int32_t>((v - wantedHrs) * 60.0);
  displayWanted();
}

void SettingsViewController::displaySnooze() { showValue(ui_->snoozeTimeLabel, QString::asprintf("%d mins", snoozeInt)); }

void SettingsViewController::displayWanted() {
  showValue(ui_->wantedLabel, QString::asprintf("%d hrs %d mins", wantedHrs, wantedMins));
}

void SettingsViewController::saveSettings() {
  // Each save goes out on its own fresh copy, and copies save independently: let the previous one
  // land first, or a quick second save could be overtaken by the first and lose the newer values.
  waitForSaves();
  const std::shared_ptr<store::StoredObject> record =
      context_.store ? context_.store->fetchFirstRecord(uniqueID) : nullptr;
  if (!record) return;
  writeNumber(*record, record::key::autoSleep, autoSleepInt);
  writeNumber(*record, record::key::bedtimeAlerts, bedtimeAlertsInt);
  writeNumber(*record, record::key::snooze, snoozeInt);
  writeNumber(*record, record::key::wantHrs, wantedHrs);
  writeNumber(*record, record::key::wantMins, wantedMins);
  record->queueSave();
  saved_ = record;
}

void SettingsViewController::waitForSaves() {
  if (saved_) saved_->waitForSaves();
}

}  // namespace bedwise::screens
