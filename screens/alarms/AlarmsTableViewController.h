#pragma once
// The week alarm table: seven nights, Sunday-to-Monday first. Only that night is live: it is filled
// from entry 0 of the record's alarms and opens the night editor. Every night has an alarm button
// that switches on and off on this screen only (nothing is stored). The app shell makes the table
// afresh each time it is entered, so a return from the editor shows what the editor saved.
#include <memory>

#include <QString>
#include <QWidget>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"
#include "store/Value.h"

class QAbstractButton;

namespace Ui {
class AlarmsTableViewController;
}

namespace bedwise::screens {

class AlarmsTableViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  static constexpr const char* kAlarmOnImage = "alarm_clock-256-BLUE.png";
  static constexpr const char* kAlarmOffImage = "alarm_clock-256-GRAY.png";
  static constexpr const char* kEditSegue = "editSundayMonday";
  // The property of an alarm button that holds the name of the image it shows.
  static constexpr const char* kImageNameProperty = "backgroundImageName";

  explicit AlarmsTableViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~AlarmsTableViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;
  // The edit transition, as segueRequested.
  void onNavigation(QObject* receiver, std::function<void(const QString&)> go) override {
    connect(this, &AlarmsTableViewController::segueRequested, receiver, std::move(go));
  }
  // The rest of the load, once the record (or none) has arrived.
  void recordDidLoad();

  int numberOfSectionsInTableView() const;
  int numberOfRowsInSection(int section) const;

  const Ui::AlarmsTableViewController& ui() const { return *ui_; }
  // Whether the night's alarm button is on; row 0 is Sunday to Monday.
  bool isAlarmOn(int row) const;
  // Blocks until this screen's saves have reached the store.
  void waitForSaves() override;

 public slots:
  void sundayMondayOnOff();
  void mondayTuesdayOnOff();
  void tuesdayWednesdayOnOff();
  void wednesdayThursdayOnOff();
  void thursdayFridayOnOff();
  void fridaySaturdayOnOff();
  void saturdaySundayOnOff();
  void sundayMondayEdit();
  void saveChanges();

 signals:
  void segueRequested(const QString& identifier);

 private:
  void switchAlarm(bool& on, QAbstractButton* button);
  void showImage(QAbstractButton* button, const char* name);
  void displayFirstNight();
  QWidget* nightRow(int row) const;
  QAbstractButton* alarmButton(int row) const;
  void describeRow(int row);

  ScreenContext& context_;
  std::unique_ptr<Ui::AlarmsTableViewController> ui_;
  std::shared_ptr<store::StoredObject> user;
  store::ArrayRef alarms;  // as read at load; never written back (see saveChanges)
  bool sundayMonday = true;
  bool mondayTuesday = true;
  bool tuesdayWednesday = true;
  bool wednesdayThursday = true;
  bool thursdayFriday = true;
  bool fridaySaturday = true;
  bool saturdaySunday = true;
};

}  // namespace bedwise::screens
