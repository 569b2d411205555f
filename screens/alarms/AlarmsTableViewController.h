#pragma once
// The week alarm table: seven nights, Sunday-to-Monday first, each with its stored bedtime and wake
// time, its hours of sleep, its alarm switch and an Edit button that opens the night editor on it;
// above them, skipping the next alarm and pausing the plan until a chosen day. Every change is
// written through record/WeekPlan and saved at once. The app shell makes the table afresh each time
// it is entered, so a return from the editor shows what the editor saved.
#include <memory>

#include <QString>
#include <QWidget>

#include "record/WeekPlan.h"
#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"

class QAbstractButton;
class QLabel;

namespace Ui {
class AlarmsTableViewController;
}

namespace bedwise::screens {

class AlarmsTableViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  static constexpr const char* kAlarmOnImage = "alarm_clock-256-BLUE.png";
  static constexpr const char* kAlarmOffImage = "alarm_clock-256-GRAY.png";
  // The transition to the night editor, for every night: the night is ScreenContext::editedNight.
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
  // Whether the night's alarm is on, as stored; row 0 is Sunday to Monday.
  bool isAlarmOn(int row) const;
  // The row's Edit button and alarm switch.
  QAbstractButton* editButton(int row) const;
  QAbstractButton* alarmButton(int row) const;
  // Blocks until this screen's saves have reached the store.
  void waitForSaves() override;

 public slots:
  // Opens the night editor on the night (stores it as the edited night first).
  void editNight(int night);
  // Stores the night's switch as its button now shows it.
  void switchNight(int night);
  // Skips the next alarm, or takes a pending skip back.
  void skipPressed();
  // Pauses the plan through the day chosen in pauseDate; resumes it.
  void pausePressed();
  void resumePressed();

 signals:
  void segueRequested(const QString& identifier);

 private:
  void display();
  void displayNight(int row);
  void displayPlanControls();
  void showImage(QAbstractButton* button, const char* name);
  QWidget* nightRow(int row) const;
  QLabel* rowLabel(int row, const char* suffix) const;
  // Saves what a writer changed and tells the rest of the program; shows the record again.
  void planWritten();
  Date now() const;

  ScreenContext& context_;
  std::unique_ptr<Ui::AlarmsTableViewController> ui_;
  std::shared_ptr<store::StoredObject> user;
  record::WeekPlan plan_;  // as last read from `user`
};

}  // namespace bedwise::screens
