#pragma once
// The settings screen: auto sleep, bedtime alerts, snooze length and wanted sleep. Each change is
// saved as it is made (a save reads the record again and writes all five), so leaving the screen,
// the window or Bedwise never drops one; Undo puts back the settings as the screen opened with them.
// With a remote record server it also links devices: it shows this device's code, and takes another
// device's code to use that device's record from then on.
#include <cstdint>
#include <memory>
#include <string>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "record/AlarmSettings.h"
#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"

class QAbstractButton;
class QLabel;

namespace Ui {
class SettingsViewController;
}

namespace bedwise::screens {

class AlarmSoundPanel;
class ThisComputerPanel;

class SettingsViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  explicit SettingsViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~SettingsViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;
  // The rest of the load, once the record (or none) has arrived.
  void recordDidLoad(const store::StoredObject* record);

  const Ui::SettingsViewController& ui() const { return *ui_; }
  ThisComputerPanel* thisComputerPanel() const { return thisComputer_; }
  AlarmSoundPanel* alarmSoundPanel() const { return alarmSound_; }
  // Blocks until the last save has reached the store.
  void waitForSaves() override;
  // The question asked before switching, while it is open.
  QMessageBox* confirmation() const { return confirmation_; }

 public slots:
  void autoSleep();
  void bedtimeAlerts();
  void snoozeStepperPressed();
  void wantedStepperPressed();
  void saveSettings();
  // The settings as the screen opened with them, saved again.
  void undoButtonPushed();

  // Other devices (only with a remote record server).
  void shareButtonPushed();
  void copyButtonPushed();
  void linkButtonPushed();
  // Checks the typed code on the server off the UI thread, then asks before switching.
  void checkButtonPushed();
  // Switches this device to the record of the device with this identifier, keeping its own.
  void useDevice(const QString& identifier);

 signals:
  void deviceCheckFinished();

 private:
  void displayDevices();
  static void toggle(std::int32_t& flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel);
  static void showFlag(std::int32_t flag, QAbstractButton* button, QLabel* onLabel, QLabel* offLabel);
  void displaySnooze();
  void displayWanted();
  // After each change: saved at once, and Undo offered.
  void changed();
  void showAll();

  ScreenContext& context_;
  std::unique_ptr<Ui::SettingsViewController> ui_;
  std::string uniqueID;
  std::int32_t autoSleepInt = 0;      // 0 off, anything else on
  std::int32_t bedtimeAlertsInt = 0;  // same
  std::int32_t snoozeInt = 0;         // minutes
  std::int32_t wantedHrs = 0;
  std::int32_t wantedMins = 0;         // beyond the whole hours
  std::int32_t openedWith_[5] = {};    // the five as loaded, for Undo
  record::AlarmSettings openedSound_;  // the alarm's sound and rise as loaded, for Undo
  // The copy the last save went out on, kept so that save can finish with the screen open.
  std::shared_ptr<store::StoredObject> saved_;
  QPointer<QMessageBox> confirmation_;
  ThisComputerPanel* thisComputer_ = nullptr;
  AlarmSoundPanel* alarmSound_ = nullptr;
};

}  // namespace bedwise::screens
