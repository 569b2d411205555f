#pragma once
// The home screen: the first-time set-up, the home view (sleep debt, functioning percentage, bed
// graphic, bedtime countdown, tonight's bed and wake times and their notifications) and the sleep
// view (animated logo, current time, countdown to the wake time). Exactly one view is shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <QWidget>

#include "platform/Clock.h"
#include "record/HomeRecord.h"
#include "record/SleepLog.h"
#include "record/SleepModel.h"
#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"
#include "time/Date.h"

namespace Ui {
class ViewController;
}

namespace bedwise::screens {

class ViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  explicit ViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  QWidget* widget() override { return this; }
  // The bundled pictures the layout shows before any record is known.
  static QStringList layoutImages();

  // The screen's three views. Before its record is known the screen shows the layout of the view
  // named by ScreenContext::firstHomeView (the set-up's when none is named), and it tells
  // ScreenContext::homeViewShown each view a record has it show: a start then comes up in the view
  // the person last saw, not in the set-up's for a moment.
  enum class View { SetUp, Tonight, Sleep };
  static QString viewName(View view);  // "set-up", "tonight", "sleep"
  static std::optional<View> viewNamed(QStringView name);
  // Called once by the app shell after the launch has made sure the record exists.
  void viewDidLoad() override;

  // The layout's widgets, for tests and assistive tooling.
  Ui::ViewController& ui() { return *ui_; }

  // Read-only views of the screen's state, for tests.
  const std::shared_ptr<store::StoredObject>& userRecord() const { return user; }
  const record::SleepModel& sleepModel() const { return model; }
  float wantedSleepHours() const { return model.wantedHours(); }
  float sleepDebtHours() const { return model.debt(); }
  std::int32_t secondsLeftInCountdown() const { return countdownSeconds; }
  bool countdownTicking() const;

  // Fills the screen from the record it holds (or from none): the view the record calls for.
  void displayRecord();
  // Looks for changes another device made: fetches the record again without holding taps and shows
  // it when it differs (not while a time is being chosen: then at the next look). Runs when the
  // window is shown and every kRefreshEvery after the last look, longer after a failure.
  void refreshRecord();
  static constexpr platform::Millis kRefreshEvery{30000};
  static constexpr platform::Millis kRefreshAtMost{300000};

  // --- set-up and the sleep-debt model ---
  void displaySetUpView();
  void wantStepperPushed();
  void getStepperPushed();
  void calculatePushed();
  void initializeDebtArrays(float usualHours);
  void calculateSleepDebt();
  void displaySleepDebt();
  std::int32_t calculatePercentage() const;
  void displayPercentage(std::int32_t percentage);

  // --- home view and bedtime countdown ---
  void displayHomeView();
  void animateBedGraphic(std::int32_t newPercentage, std::int32_t previousPercentage);
  void setTimer();
  void timerRun();
  void displayBedtimeCountdown();

  // --- tonight's bed and wake times and notifications ---
  void sleepWakeControllerPushed();
  void timeButtonPushed();
  void setButtonPushed();
  void displaySleepAndWakeTimes();
  // "Next alarm: Tue 7:30 AM", or "No alarm set": what the scheduler will ring next.
  void displayNextAlarm();
  void displaySleepAmount();
  void timeSettingNextAction();
  void bedIconPushed();
  void wakeIconPushed();

  // The wake alarm was stopped: in sleep mode, that is waking up.
  void alarmStopped();
  // The week plan's next alarm that would ring, and skipping it (one occurrence; the night stays
  // on). Nothing without the record.
  std::optional<Date> nextAlarmToSkip() const;
  bool skipNextAlarm();

  // --- sleep mode ---
  void sleepNowButtonPushed();
  void resetSleepNowText();
  void displaySleepView();
  void animateSleepBed();
  void wakeUpButtonPushed();

  // --- the home screen's time operations ---
  static std::int32_t calculateTimeAmountInSeconds(Date start, Date end);
  static std::int32_t getHoursFromTotalSeconds(std::int32_t total);
  static std::int32_t getMinutesFromTotalSeconds(std::int32_t total);
  static std::int32_t getSecondsFromTotalSeconds(std::int32_t total);
  static QString getStringFromTime(Date date);  // '9:05 PM'

  std::string getUnique() const { return context_.getUnique(); }

 private:
  // Only the given view shows; `told`: a record had it shown.
  void showView(View view, bool told);
  // After a press that switched views: the focus on `control`, the next step's.
  void focusAfterSwitch(QWidget* control);
  std::shared_ptr<store::StoredObject> user;
  // The wanted sleep, the debt, the histories and tonight's times live in the model.
  record::SleepModel model;
  platform::Clock::TimerId countdownTimer = 0;  // 0 = none
  std::int32_t countdownSeconds = 0;
  bool timerRunning = false;
  platform::Clock::ListenerId clockJumps_ = 0;  // 0 = none
  platform::Clock::TimerId autoSleepTimer = 0;  // 0 = none: the night's watch (auto sleep, the night's end)
  Date countdownTarget{};                       // the instant the countdown reaches zero, on the wall clock
  bool sleeping = false;                        // sleep mode, as the record says
  std::optional<Date> wentToSleepAt;            // SLEEP NOW on this screen, for the sleep log
  platform::Clock::TimerId refreshTimer_ = 0;   // 0 = none: the next look for another device's changes
  platform::Millis refreshWait_ = kRefreshEvery;
  bool refreshing_ = false;
  std::uint64_t edits_ = 0;  // saves this screen has queued
  std::vector<std::function<void()>> waitingChanges_;
  void scheduleRefresh();
  void showRefreshed(std::shared_ptr<store::StoredObject> record);
  // Queues the record's save; counted, so a fresh copy asked for before it is not shown over it.
  void saveRecord();
  // A night's change (a time confirmed, SLEEP NOW, I'M AWAKE) on a record other devices share is
  // made on the latest copy, fetched first without holding taps; elsewhere at once.
  void onFreshRecord(std::function<void()> change);

  // The record glue: what the model reads from and writes to the record.
  void loadHistories(const record::HomeState& state);
  void writeHistories(bool bedtimes, bool waketimes);
  void confirmTime(int segment, QTime picked);
  // Closes the chosen night once it is over (see SleepModel) and writes the flags back; true when
  // it closed.
  bool closeNightIfOver();
  void writeNightFlags();
  // A closed night into the sleep log (its planned times, and the actual ones where known).
  void logNight(record::NightEnd end, std::optional<Date> plannedBed, std::optional<Date> plannedWake,
                std::optional<Date> actualBed, std::optional<Date> actualWake);
  // Waking up, by I'M AWAKE or by stopping the alarm.
  void wakeUp(record::NightEnd end);
  // The alarms follow the model: the chosen night, the night lived, the week plan.
  void updateAlarms();
  void showCountdown(QLabel* label, bool toBedtime);
  static QString countdownText(bool toBedtime, int h, int m, int s);
  void stopCountdown();
  // At tonight's bedtime, with auto sleep on and the screen still awake: sleep mode starts.
  void armAutoSleep();
  void watchNight();
  // After a resume, a clock or a time-zone change: every time shown and watched is taken afresh.
  void clockJumped();
  void titleTimeButton(const QString& title);
  void connectControls();
  void applyIcons();

  ScreenContext& context_;
  std::unique_ptr<Ui::ViewController> ui_;
  std::vector<platform::Clock::TimerId> pendingTitleResets_;
};

}  // namespace bedwise::screens
