#pragma once
// The night editor: changes the bedtime and wake time of one night of the week, the one the week
// table put in ScreenContext::editedNight (entry n of the record's alarms, 0 = Sunday to Monday).
// Each confirmed time rewrites that entry and saves at once; the amount of sleep
// shows once both times have been confirmed on this visit.
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTime>
#include <QWidget>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "screens/TimeChooser.h"
#include "store/StoredObject.h"
#include "time/Date.h"
#include "time/TimeOfDay.h"

namespace Ui {
class AlarmsEditViewController;
}

namespace bedwise::screens {

class AlarmsEditViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  static constexpr const char* kSetWakePrompt = TimeChooser::kSetWakePrompt;
  static constexpr const char* kSetBedPrompt = TimeChooser::kSetBedPrompt;

  explicit AlarmsEditViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~AlarmsEditViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;
  // The way back, as backRequested.
  void onNavigation(QObject* receiver, std::function<void(const QString&)> go) override {
    connect(this, &AlarmsEditViewController::backRequested, receiver,
            [go = std::move(go)] { go(QString::fromLatin1(kBack)); });
  }

  const Ui::AlarmsEditViewController& ui() const { return *ui_; }
  // The night this screen edits (0 = Sunday to Monday).
  int night() const { return night_; }
  // Blocks until this screen's saves have reached the store.
  void waitForSaves() override;

 public slots:
  void sleepWakeControllerPushed();
  void bedIconPushed();
  void wakeIconPushed();
  void timeButtonPushed();
  void setButtonPushed();
  // Every confirmed time is already saved, so these have nothing left to do.
  void saveEdits() {}
  void saveAndExit() {}
  void cancel() {}
  // Leaves for the week table (backRequested); the table made next fetches the record after this
  // screen's saves, so it shows them. Always true: the editor has its own way back.
  bool goBack() override;

 signals:
  void backRequested();

 private:
  void displayHomeView();
  void displaySleepAndWakeTimes();
  void displaySleepAmount();
  void timeSettingNextAction();
  void setTimeButtonTitle(const QString& title);
  void confirmTime(int segment, QTime picked);
  void storeNightAlarm(const std::string& entry);

  ScreenContext& context_;
  std::unique_ptr<Ui::AlarmsEditViewController> ui_;
  std::shared_ptr<store::StoredObject> user;
  int night_ = 0;  // the edited night, fixed when the screen loads
  std::optional<Date> sleepTimeVal;
  std::optional<Date> wakeTimeVal;
  bool bedSet = false;
  bool wakeSet = false;
  std::string bedAlarm;   // five characters, '1045 '
  std::string wakeAlarm;  // five characters, '0615 '
  // The confirmed times of day, kept beside the dates so the texts show the time that was picked
  // even where a clock change skips it on the clock's current day.
  timeofday::HourMinute sleepPicked;
  timeofday::HourMinute wakePicked;
};

}  // namespace bedwise::screens
