/*
 * Shows the person's settings, saves each change as it is made, and can move this device over to
 * another device's schedule. recordDidLoad() copies the record's figures into members and keeps a
 * second set for Undo; the handlers change the members, redraw and end in changed().
 * saveSettings() then writes the members onto a freshly fetched record, so the one loaded first is
 * never written to. Linking goes from a typed code through a background count and a confirmation
 * box to useDevice(), which replaces the stored identifier and loads the screen again.
 */
#include "screens/settings/SettingsViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <ctime>

#include "platform/Accessibility.h"
#include "platform/Alert.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/DeviceIdentity.h"
#include "platform/Stepper.h"
#include "record/DeviceCode.h"
#include "record/SleepRecord.h"
#include "store/RecordStore.h"
#include "ui_SettingsViewController.h"

#include "platform/TimeTexts.h"
#include "screens/AccessibleText.h"
#include "screens/settings/AlarmSoundPanel.h"
#include "screens/settings/ThisComputerPanel.h"

namespace bedwise::screens {

SettingsViewController::SettingsViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::SettingsViewController>()) {
  ui_->setupUi(this);
  connect(ui_->autoSleepButton, &QAbstractButton::clicked, this, &SettingsViewController::autoSleep);
  connect(ui_->bedtimeAlertsButton, &QAbstractButton::clicked, this, &SettingsViewController::bedtimeAlerts);
  connect(ui_->snoozeStepper, &platform::Stepper::valuePushed, this, &SettingsViewController::snoozeStepperPressed);
  connect(ui_->wantedStepper, &platform::Stepper::valuePushed, this, &SettingsViewController::wantedStepperPressed);
  connect(ui_->undoButton, &QAbstractButton::clicked, this, &SettingsViewController::undoButtonPushed);
  // Switches, read out with their state as on or off.
  for (QPushButton* b : {ui_->autoSleepButton, ui_->bedtimeAlertsButton}) {
    // A checkable button flips its own mark on a click. showFlag() then sets the mark from the
    // flag, so the flag decides what is shown.
    b->setCheckable(true);
    platform::setAccessibleRole(b, QAccessible::CheckBox);
  }
  connect(ui_->shareButton, &QAbstractButton::clicked, this, &SettingsViewController::shareButtonPushed);
  connect(ui_->copyButton, &QAbstractButton::clicked, this, &SettingsViewController::copyButtonPushed);
  connect(ui_->linkButton, &QAbstractButton::clicked, this, &SettingsViewController::linkButtonPushed);
  connect(ui_->checkButton, &QAbstractButton::clicked, this, &SettingsViewController::checkButtonPushed);
  connect(ui_->codeEdit, &QLineEdit::returnPressed, this, &SettingsViewController::checkButtonPushed);
  ui_->sharePanel->hide();
  ui_->linkPanel->hide();
  // This computer's part of the alarm, below the person's settings and their Undo.
  thisComputer_ = new ThisComputerPanel(context_.alarmSituation, ui_->contents);
  // The sound card is later inserted at the Undo row's own index and pushes that row and this
  // panel down. With the Undo row at 5, this panel goes to 6; then the sound card takes 5, Undo 6
  // and this panel 7.
  ui_->rootLayout->insertWidget(ui_->rootLayout->indexOf(ui_->undoRow) + 1, thisComputer_);
  // The alarm's sound and rise: the person's, saved as they are changed like the rest.
  alarmSound_ = new AlarmSoundPanel(context_.alarmSituation, ui_->contents);
  ui_->rootLayout->insertWidget(ui_->rootLayout->indexOf(ui_->undoRow), alarmSound_);
  // The card does not emit edited() from display(), so loading a record or pressing Undo does not
  // come back here as a new change.
  connect(alarmSound_, &AlarmSoundPanel::edited, this, &SettingsViewController::changed);
}

// Defined here, where the generated Ui class is complete, because the unique_ptr has to be able to
// delete it.
SettingsViewController::~SettingsViewController() = default;

// Runs again from useDevice(), so nothing in it may count on being the first call.
void SettingsViewController::viewDidLoad() {
  uniqueID = context_.getUnique();
  thisComputer_->refresh();
  // Used only here; a save reads the record again.
  context_.fetchUser(this, [this](const std::shared_ptr<store::StoredObject>& record) { recordDidLoad(record.get()); });
}

// r is null when the fetch brought no record, a case saveSettings() tests for too.
void SettingsViewController::recordDidLoad(const store::StoredObject* r) {
  const record::SettingsFigures stored = record::readSettingsFigures(r);
  autoSleepInt = stored.autoSleep;
  bedtimeAlertsInt = stored.bedtimeAlerts;
  snoozeInt = stored.snooze;
  wantedHrs = stored.wantHrs;
  wantedMins = stored.wantMins;
  // Undo reads these slots by number: 0 auto sleep, 1 bedtime alerts, 2 snooze, 3 hours, 4
  // minutes. A change of order here must be made in undoButtonPushed() as well.
  openedWith_[0] = autoSleepInt;
  openedWith_[1] = bedtimeAlertsInt;
  openedWith_[2] = snoozeInt;
  openedWith_[3] = wantedHrs;
  openedWith_[4] = wantedMins;
  openedSound_ = record::readAlarmSettings(r);
  alarmSound_->display(openedSound_);
  // The screen now equals the record it was loaded from, so there is nothing to take back.
  ui_->undoButton->setEnabled(false);
  showAll();
  displayDevices();
}

// Draws from the members alone, so it serves both a fresh load and Undo. The alarm card is not
// included; both callers fill it themselves beforehand.
void SettingsViewController::showAll() {
  showFlag(autoSleepInt, ui_->autoSleepButton, ui_->autoSleepOnLabel, ui_->autoSleepOffLabel);
  showFlag(bedtimeAlertsInt, ui_->bedtimeAlertsButton, ui_->bedtimeAlertspOnLabel, ui_->bedtimeAlertsOffLabel);
  ui_->snoozeStepper->setValue(static_cast<double>(snoozeInt));
  displaySnooze();
  displayWanted();
  // The stepper holds single-precision hours: 7 h 20 min sits at 7.3333335.
  ui_->wantedStepper->setValue(static_cast<double>(static_cast<float>(wantedHrs + wantedMins / 60.0)));
}

// The common end of every change made by hand, including those from the alarm card.
void SettingsViewController::changed() {
  saveSettings();
  ui_->undoButton->setEnabled(true);
}

// Goes back to the figures the screen was loaded with, not one step: a snooze taken from 5 to 10
// and then 15 returns to 5. The changes were saved as they were made, so the old figures need a
// save of their own. The alarm card gets back its sound and rise, but not an earlier file path,
// which is no part of the record.
void SettingsViewController::undoButtonPushed() {
  autoSleepInt = openedWith_[0];
  bedtimeAlertsInt = openedWith_[1];
  snoozeInt = openedWith_[2];
  wantedHrs = openedWith_[3];
  wantedMins = openedWith_[4];
  alarmSound_->display(openedSound_);
  showAll();
  saveSettings();
  ui_->undoButton->setEnabled(false);
  // The focus stays on a control that is still there to press.
  ui_->autoSleepButton->setFocus(Qt::OtherFocusReason);
}

void SettingsViewController::displayDevices() {
  const bool shared = context_.sharedServer;
  showValue(ui_->devicesNote,
            shared ? tr("Each device keeps its own schedule on the record server. To use one schedule on "
                        "two devices, show this device's code on one and type it on the other.")
                   : tr("This schedule is kept by the record service inside Bedwise on this device, which "
                        "other devices cannot reach. To use one schedule on several devices, run Bedwise "
                        "on each with the same record server (--server)."));
  ui_->shareButton->setVisible(shared);
  ui_->linkButton->setVisible(shared);
  // A panel needs both a shared server and its button pressed in, so a reload leaves an open panel
  // open.
  ui_->sharePanel->setVisible(shared && ui_->shareButton->isChecked());
  ui_->linkPanel->setVisible(shared && ui_->linkButton->isChecked());
  // Read afresh at each load, so after a switch the label shows the code now in use.
  const QString code = QString::fromStdString(record::groupedDeviceCode(context_.vendorIdentifier));
  showValue(ui_->codeLabel, code);
}

void SettingsViewController::shareButtonPushed() { ui_->sharePanel->setVisible(ui_->shareButton->isChecked()); }

void SettingsViewController::copyButtonPushed() { QGuiApplication::clipboard()->setText(ui_->codeLabel->text()); }

void SettingsViewController::linkButtonPushed() {
  ui_->linkPanel->setVisible(ui_->linkButton->isChecked());
  // The focus moves to the code field only when the press opened the panel, not when it closed it.
  if (ui_->linkPanel->isVisible()) ui_->codeEdit->setFocus();
}

// Settles what it can without the server first: text that is not a code, then this device's own
// code. Only another device's code is looked up. The signal deviceCheckFinished() follows each
// answer shown, so a listener need not know which path was taken.
void SettingsViewController::checkButtonPushed() {
  const auto identifier = record::vendorIdentifierFromCode(ui_->codeEdit->text().toStdString());
  if (!identifier) {
    showValue(ui_->linkStatusLabel, tr("A code is 32 letters and digits (0 to 9, A to F), as the other "
                                       "device shows it."));
    emit deviceCheckFinished();
    return;
  }
  if (*identifier == context_.vendorIdentifier) {
    showValue(ui_->linkStatusLabel, tr("That is this device's own code."));
    emit deviceCheckFinished();
    return;
  }
  if (!context_.store) return;
  // Pressable again once the count is back, whatever the result.
  ui_->checkButton->setEnabled(false);
  showValue(ui_->linkStatusLabel, tr("Looking for that schedule…"));
  store::RecordStore* store = context_.store;
  const std::string& id = *identifier;
  // Both functions capture id by value, which copies the string although id is a reference here;
  // the optional it refers to is gone by the time they run. The first uses only its own copies, no
  // member or widget, while the second takes the count and updates the screen.
  platform::runInBackground(
      this, [store, id] { return store->countRecords(record::classNameForVendorIdentifier(id)); },
      [this, id](std::int64_t count) {
        ui_->checkButton->setEnabled(true);
        const QString identifier = QString::fromStdString(id);
        // A negative count means the server gave no answer, which must not be told as "no
        // schedule": the code may well be right.
        if (count < 0) {
          showValue(ui_->linkStatusLabel, tr("The record server could not be reached; try again."));
        } else if (count == 0) {
          showValue(ui_->linkStatusLabel,
                    tr("No schedule was found for that code. Check the code on the other device."));
        } else {
          showValue(ui_->linkStatusLabel, tr("A schedule was found for that code."));
          auto* box = new QMessageBox(
              QMessageBox::Question, tr("Use another device's schedule"),
              tr("From now on this device shows and changes the schedule of the device with the code\n\n%1\n\n"
                 "This device's own schedule stays on the server, and its code is kept in a file, so you "
                 "can come back to it.")
                  .arg(QString::fromStdString(record::groupedDeviceCode(id))),
              QMessageBox::Yes | QMessageBox::Cancel, this);
          // The box frees itself when it closes. The answer comes through accepted, so cancelling
          // changes nothing.
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->button(QMessageBox::Yes)->setText(tr("Use this schedule"));
          connect(box, &QMessageBox::accepted, this, [this, identifier] { useDevice(identifier); });
          confirmation_ = box;
          platform::openFitted(box);
        }
        emit deviceCheckFinished();
      });
}

// Switches this device to the given identifier. The stored identifier is replaced first, and only
// when that succeeds do the context and the screen follow, so a failure leaves the device on its
// own schedule with the reason shown.
void SettingsViewController::useDevice(const QString& identifier) {
  const Date now = context_.clock
                       ? context_.clock->now()
                       : std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const std::time_t t =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
  std::tm tm{};
  // Broken down in UTC, which the Z at the end of the stamp states.
  gmtime_r(&t, &tm);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0: a tm_year of 130 with a tm_mon of 0 prints as
  // 203001. The zero padding keeps each field at its width.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  // Copied before the context is overwritten below; the closing message needs the old code to tell
  // the person how to come back.
  const std::string own = context_.vendorIdentifier;
  QString kept, error;
  if (!platform::replaceVendorIdentifier(context_.dataDirectory, identifier, QString::fromLatin1(stamp), &kept,
                                         &error)) {
    showValue(ui_->linkStatusLabel, tr("This device could not switch: %1.").arg(error));
    return;
  }
  // Has to be set before viewDidLoad(), whose load ends in displayDevices() and reads it for the
  // code label. That load also refills the Undo figures, so Undo does not put the former
  // schedule's settings onto this one.
  context_.vendorIdentifier = identifier.toStdString();
  ui_->codeEdit->clear();
  viewDidLoad();
  showValue(ui_->linkStatusLabel,
            tr("This device now uses that schedule. Its own code was %1 (kept in %2); type it here to go "
               "back.")
                .arg(QString::fromStdString(record::groupedDeviceCode(own)), kept));
  // Called last, when the context already carries the new identifier.
  if (context_.recordReplaced) context_.recordReplaced();
}

// Any value but 0 counts as on. setChecked() does not send clicked, so drawing the state does not
// toggle it again.
void SettingsViewController::showFlag(std::int32_t flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel) {
  onLabel->setVisible(flag != 0);
  offLabel->setVisible(flag == 0);
  button->setChecked(flag != 0);
  // The button that switches the setting also says where it stands, so a screen reader on the
  // button hears "Auto sleep, ON" without looking for the label beside it.
  button->setAccessibleDescription(flag != 0 ? onLabel->text() : offLabel->text());
}

// Takes the flag by reference and changes the member itself. The result is 0 or 1 whatever was
// stored: a 2 becomes 0, and the next press makes it 1.
void SettingsViewController::toggle(std::int32_t& flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel) {
  flag = flag != 0 ? 0 : 1;
  showFlag(flag, button, onLabel, offLabel);
}

void SettingsViewController::autoSleep() {
  toggle(autoSleepInt, ui_->autoSleepButton, ui_->autoSleepOnLabel, ui_->autoSleepOffLabel);
  changed();
}

void SettingsViewController::bedtimeAlerts() {
  toggle(bedtimeAlertsInt, ui_->bedtimeAlertsButton, ui_->bedtimeAlertspOnLabel, ui_->bedtimeAlertsOffLabel);
  changed();
}

// The stepper works in doubles; the cast keeps whole minutes.
void SettingsViewController::snoozeStepperPressed() {
  snoozeInt = static_cast<std::int32_t>(ui_->snoozeStepper->value());
  displaySnooze();
  changed();
}

// Splits the stepper's hours into hours and minutes: 7.3333335 gives 7, and the remaining
// 0.3333335 times 60 is 20.00001, cut to 20. With the double nearest to 7 1/3 the product would
// fall just below 20 and be cut to 19, which is why showAll() passes the value through a float.
void SettingsViewController::wantedStepperPressed() {
  const double v = ui_->wantedStepper->value();
  wantedHrs = static_cast<std::int32_t>(v);
  // Truncated, never rounded: 7.999 h is 7 hrs 59 mins.
  wantedMins = static_cast<std::int32_t>((v - wantedHrs) * 60.0);
  displayWanted();
  changed();
}

void SettingsViewController::displaySnooze() { showValue(ui_->snoozeTimeLabel, platform::minutesText(snoozeInt)); }

void SettingsViewController::displayWanted() {
  showValue(ui_->wantedLabel, tr("%1 %2").arg(platform::hoursText(wantedHrs), platform::minutesText(wantedMins)));
}

// Returns before anything is written; the work is done when the fetch is answered.
void SettingsViewController::saveSettings() {
  // Each save goes out on its own fresh copy. The fetch is answered only after the saves queued
  // before it, so a quick second save is never overtaken by the first; the values written are the
  // screen's when the copy arrives.
  context_.fetchUser(this, [this](const std::shared_ptr<store::StoredObject>& record) {
    // With no record there is nothing to write on. The members keep their values, and since a save
    // writes all the figures, the next one carries this change too.
    if (!record) return;
    // The braces fill the figures by position, so their order must match the struct's fields.
    record::writeSettingsFigures(*record, {autoSleepInt, bedtimeAlertsInt, snoozeInt, wantedHrs, wantedMins});
    record::writeAlarmSound(*record, alarmSound_->sound(), alarmSound_->riseSeconds());
    // Queued after both writes, so that the figures and the alarm's sound go out in one save.
    record->queueSave();
    // Kept only so that waitForSaves() has a record to wait on.
    saved_ = record;
    // Read back from the record just written and set before alarmsChanged(), so that whatever runs
    // there finds the new settings in the context.
    context_.alarmSettings = record::readAlarmSettings(record.get());
    // Bedtime alerts switched off or on: the reminders pending follow at once.
    context_.alarmsChanged();
  });
}

// Covers saves already queued: saved_ is set once a fetch has been answered, and before the first
// save there is nothing to wait for.
void SettingsViewController::waitForSaves() {
  if (saved_) saved_->waitForSaves();
}

}  // namespace bedwise::screens
