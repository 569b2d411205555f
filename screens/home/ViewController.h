#pragma once
// The home screen: the first-time set-up, the home view (sleep debt, functioning percentage, bed
// graphic, bedtime countdown, tonight's bed and wake times and their notifications) and the sleep
// view (animated logo, current time, countdown to the wake time). Exactly one view is shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "platform/Clock.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"
#include "store/Value.h"
#include "time/Date.h"

namespace Ui { class ViewController; }

namespace bedwise::screens {

class ViewController : public QWidget {
  Q_OBJECT

 public:
  explicit ViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Called once by the app shell after the launch has made sure the record exists.
  void viewDidLoad();

  // The layout's widgets, for tests and assistive tooling.
  Ui::ViewController& ui() { return *ui_; }

  // Read-only views of the screen's state, for tests.
  const std::shared_ptr<store::StoredObject>& userRecord() const { return user; }
  float wantedSleepHours() const { return wantTime; }
  float sleepDebtHours() const { return debt; }
  std::int32_t secondsLeftInCountdown() const { return countdownSeconds; }
  bool countdownTicking() const;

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
  void displaySleepAmount();
  void timeSettingNextAction();
  void bedIconPushed();
  void wakeIconPushed();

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

  // Bounds of the wanted sleep used in the arithmetic, which divides by 24 - wanted hours.
  static constexpr float kLeastWantedHours = 0.25f;
  static constexpr float kMostWantedHours = 23.75f;

 private:
  // Fields, in the order the screen's model lists them.
  std::shared_ptr<store::StoredObject> user;
  float wantTime = 0.0f;  // hours
  float debt = 0.0f;      // hours; negative = sleep owed
  bool bedtimeSet = false;
  bool waketimeSet = false;
  std::optional<Date> sleepTimeVal;
  std::optional<Date> wakeTimeVal;
  store::ArrayRef bedtimes;
  store::ArrayRef waketimes;
  platform::Clock::TimerId countdownTimer = 0;  // 0 = none
  std::int32_t countdownSeconds = 0;
  bool timerRunning = false;

  void takeHistories();
  void repairHistories();
  float wantedHoursForArithmetic() const;
  bool recordMayHoldArray(const char* name) const;
  void stopCountdown();
  void startNewNightOrReplaceTonight(bool wasSet, bool otherSet, const store::ArrayRef& own,
                                     const store::ArrayRef& other, Date confirmed, double placeholderOffset);
  void cancelPendingNotifications(const std::vector<std::string>& bodies);
  void titleTimeButton(const QString& title);
  void connectControls();
  void applyIcons();

  ScreenContext& context_;
  std::unique_ptr<Ui::ViewController> ui_;
  std::vector<platform::Clock::TimerId> pendingTitleResets_;
};

}  // namespace bedwise::screens
