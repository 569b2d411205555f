#include "screens/home/ViewController.h"

#include <algorithm>
#include <cstdint>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeZone>

#include <QGraphicsOpacityEffect>

#include "platform/AnimatedImageView.h"
#include "platform/ClockText.h"
#include "platform/Images.h"
#include "platform/NotificationScheduler.h"
#include "platform/Stepper.h"
#include "platform/Theme.h"
#include "platform/TimeTexts.h"
#include "record/HomeRecord.h"
#include "record/WeekPlan.h"
#include "screens/AccessibleText.h"
#include "screens/AlarmSync.h"
#include "screens/DayNames.h"
#include "screens/TimeChooser.h"
#include "screens/home/HomeIcons.h"
#include "screens/home/HomeStyle.h"
#include "store/RecordStore.h"
#include "time/TimeOfDay.h"
#include "ui_ViewController.h"
#include "wire/Value.h"

namespace bedwise::screens {

namespace {

constexpr int kBedtimeSegment = 0;
constexpr int kWakeTimeSegment = 1;
constexpr platform::Millis kSleepNowTitleHold{3000};
// Auto sleep starts this long after tonight's bedtime at the latest (a machine asleep at bedtime).
constexpr double kAutoSleepLatestSeconds = 30 * 60.0;
// The longest the night's watch waits between looks at the wall clock: a timer counts monotonic
// time, which stands still while the machine sleeps.
constexpr platform::Millis kLongestWatch{60'000};
// Drawn at the height it is shown.
constexpr const char* kSetUpLogo = "setup-logo.png";
constexpr double kSleepImageOpacity = 0.55;

QString graphicName(std::int32_t percentage) { return QString::asprintf("graphic%d.png", percentage / 2); }

// A stepper's hours as "7 hrs 30 min", in the person's language.
QString stepperLabel(double hours) {
  const record::HoursAndMinutes f = record::stepperFigures(hours);
  return QStringLiteral("%1 %2").arg(platform::hoursText(f.hours), platform::minutesShortText(f.minutes));
}

}  // namespace

ViewController::ViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::ViewController>()) {
  ui_->setupUi(this);
  platform::setThemedStyleSheet(this, homeStyleSheet());
  // After the screen's style sheet: showing a view polishes it, and once is enough.
  if (const auto first = viewNamed(context_.firstHomeView)) {
    // Laid out before the record is known, the home view claims no figures: its values stay blank
    // (a line high, so that nothing moves when they come) instead of the layout's placeholders.
    if (*first == View::Tonight)
      for (QLabel* value : {ui_->debtLabel, ui_->percentLabel, ui_->sleepTime, ui_->wakeTime, ui_->nextAlarmLabel})
        value->setText(QStringLiteral("\u00a0"));
    showView(*first, false);
  }
  ui_->bedImageView->setClock(context_.clock);
  ui_->sleepBedImageView->setClock(context_.clock);
  ui_->sleepBedImageView->setAccessibleDescription(tr("The Bedwise logo, moving while you sleep"));
  // The white moon dimmed with the rest of sleep mode: still clear on its dark ground (at least 3:1).
  auto* dim = new QGraphicsOpacityEffect(ui_->sleepBedImageView);
  dim->setOpacity(kSleepImageOpacity);
  ui_->sleepBedImageView->setGraphicsEffect(dim);
  ui_->timeChooser->timeButton()->setAccessibleName(tr("Tonight's time"));
  // The steppers start at the layout's values; their labels say so from the start.
  wantStepperPushed();
  getStepperPushed();
  // The icons sit beside the segments they choose.
  ui_->timeChooser->segmentRow()->insertWidget(0, ui_->bedIcon);
  ui_->timeChooser->segmentRow()->addWidget(ui_->wakeIcon);
  ui_->timeChooser->setChosenText([this](int segment) -> std::optional<QString> {
    if (segment == kWakeTimeSegment && model.waketimeSet()) return ui_->wakeTime->text();
    if (segment == kBedtimeSegment && model.bedtimeSet()) return ui_->sleepTime->text();
    return std::nullopt;
  });
  applyIcons();
  connectControls();
  if (context_.clock) clockJumps_ = context_.clock->onWallClockJump([this] { clockJumped(); });
}

QStringList ViewController::layoutImages() { return {QLatin1String(kSetUpLogo)}; }

QString ViewController::viewName(View view) {
  switch (view) {
    case View::SetUp: return QStringLiteral("set-up");
    case View::Tonight: return QStringLiteral("tonight");
    case View::Sleep: return QStringLiteral("sleep");
  }
  return {};
}

std::optional<ViewController::View> ViewController::viewNamed(QStringView name) {
  for (View view : {View::SetUp, View::Tonight, View::Sleep})
    if (name == viewName(view)) return view;
  return std::nullopt;
}

void ViewController::showView(View view, bool told) {
  QWidget* const views[] = {ui_->setUpView, ui_->homeView, ui_->sleepView};
  QWidget* const shown = views[static_cast<int>(view)];
  // Hide before showing, so the layout never has to make room for two views at once.
  for (QWidget* v : views)
    if (v != shown) v->hide();
  shown->show();
  // Told only for a record: a view shown without one (the service out of reach) is not the person's.
  if (told && user && context_.homeViewShown) context_.homeViewShown(viewName(view));
}

ViewController::~ViewController() {
  // Timers on the clock call back into this screen; none may outlive it.
  if (context_.clock) {
    if (clockJumps_) context_.clock->removeWallClockJumpListener(clockJumps_);
    if (countdownTimer) context_.clock->cancel(countdownTimer);
    if (autoSleepTimer) context_.clock->cancel(autoSleepTimer);
    if (refreshTimer_) context_.clock->cancel(refreshTimer_);
    for (auto id : pendingTitleResets_) context_.clock->cancel(id);
  }
}

void ViewController::applyIcons() {
  ui_->bedIcon->setIcon(bedtimeIcon());
  ui_->wakeIcon->setIcon(wakeTimeIcon());
  ui_->bedIcon->setIconSize(QSize(28, 28));
  ui_->wakeIcon->setIconSize(QSize(28, 28));
  ui_->bedOnIcon->setPixmap(bedPixmap(20));
  ui_->setUpLogo->setPixmap(platform::imageNamed(QLatin1String(kSetUpLogo)));
}

void ViewController::connectControls() {
  connect(ui_->wantStepper, &platform::Stepper::valuePushed, this, [this] { wantStepperPushed(); });
  connect(ui_->getStepper, &platform::Stepper::valuePushed, this, [this] { getStepperPushed(); });
  connect(ui_->calculateButton, &QPushButton::clicked, this, [this] { calculatePushed(); });
  connect(ui_->timeChooser, &TimeChooser::timeConfirmed, this, [this](int segment, QTime picked) {
    onFreshRecord([this, segment, picked] { confirmTime(segment, picked); });
  });
  connect(ui_->bedIcon, &QPushButton::clicked, this, [this] { bedIconPushed(); });
  connect(ui_->wakeIcon, &QPushButton::clicked, this, [this] { wakeIconPushed(); });
  connect(ui_->sleepNowButton, &QPushButton::clicked, this,
          [this] { onFreshRecord([this] { sleepNowButtonPushed(); }); });
  connect(ui_->wakeUpButton, &QPushButton::clicked, this, [this] { onFreshRecord([this] { wakeUpButtonPushed(); }); });
}

bool ViewController::countdownTicking() const {
  return countdownTimer != 0 && context_.clock && context_.clock->isActive(countdownTimer);
}

// ---------------------------------------------------------------------------------------------
// Loading, set-up and the sleep-debt model

void ViewController::viewDidLoad() {
  // Notification permission: the desktop scheduler needs none, so there is nothing to register.
  timerRunning = false;
  context_.fetchUser(this, [this](std::shared_ptr<store::StoredObject> record) {
    user = std::move(record);
    context_.alarmSettings = record::readAlarmSettings(user.get());
    displayRecord();
    scheduleRefresh();
  });
}

void ViewController::refreshRecord() {
  if (refreshing_ || !context_.store) return;
  refreshing_ = true;
  const std::uint64_t asked = edits_;
  context_.refetchUser(this, [this, asked](std::shared_ptr<store::StoredObject> record) {
    refreshing_ = false;
    // Backing off while the service fails; the banner says why.
    refreshWait_ = record ? kRefreshEvery : std::min(refreshWait_ * 2, kRefreshAtMost);
    // A copy asked for before this screen's last change may not hold it yet: the next look shows it.
    if (edits_ == asked && !ui_->timeChooser->pickerOpen()) showRefreshed(std::move(record));
    scheduleRefresh();
  });
}

void ViewController::saveRecord() {
  if (!user) return;
  user->queueSave();
  ++edits_;
}

void ViewController::onFreshRecord(std::function<void()> change) {
  if (!context_.sharedServer || !user) return change();
  waitingChanges_.push_back(std::move(change));
  if (waitingChanges_.size() > 1) return;  // a look is under way: made after it, in order
  const std::uint64_t asked = edits_;
  context_.refetchUser(this, [this, asked](std::shared_ptr<store::StoredObject> record) {
    // Without an answer (the service out of reach) the change is made on the copy shown, and merged
    // with the service's when it is saved.
    if (edits_ == asked) showRefreshed(std::move(record));
    for (auto& change : std::exchange(waitingChanges_, {})) change();
  });
}

void ViewController::scheduleRefresh() {
  if (!context_.clock) return;
  if (refreshTimer_) context_.clock->cancel(refreshTimer_);
  refreshTimer_ = context_.clock->callLater(refreshWait_, [this] {
    refreshTimer_ = 0;
    refreshRecord();
  });
}

void ViewController::showRefreshed(std::shared_ptr<store::StoredObject> record) {
  if (!record || (user && record::sameContent(*user, *record))) return;
  user = std::move(record);
  context_.alarmSettings = record::readAlarmSettings(user.get());
  displayRecord();
}

void ViewController::displayRecord() {
  const record::HomeState state = record::readHomeState(user.get());
  if (!state.isSetUp) {
    // The histories are read all the same: the set-up must know which of them the record can keep.
    loadHistories(state);
    displaySetUpView();
    return;
  }
  model.setWantedHours(state.wantedHours);
  model.setDebt(state.debt);
  loadHistories(state);
  sleeping = state.isSleeping;
  context_.alarmInputs.plan = record::readWeekPlan(user.get());
  if (state.isSleeping) {
    displaySleepView();
    updateAlarms();
  } else {
    displayHomeView();
  }
}

void ViewController::loadHistories(const record::HomeState& state) {
  const bool isSetUp = state.isSetUp;
  const auto loaded = model.load(state.bedtimes, state.waketimes, isSetUp && state.bedtimeSet,
                                 isSetUp && state.waketimeSet, state.kept, context_.clock->now());
  if (loaded.bedtimesChanged || loaded.waketimesChanged) {
    writeHistories(loaded.bedtimesChanged, loaded.waketimesChanged);
    saveRecord();
  }
}

// Only histories the record keeps as arrays are written; another type under the key stays as it is
// (the service would refuse the array, and with it every later save of this record).
void ViewController::writeHistories(bool bedtimes, bool waketimes) {
  if (user) record::writeHistories(*user, model.histories(), model.kept(), bedtimes, waketimes);
}

void ViewController::displaySetUpView() { showView(View::SetUp, true); }

void ViewController::wantStepperPushed() { showValue(ui_->wantLabel, stepperLabel(ui_->wantStepper->value())); }

void ViewController::getStepperPushed() { showValue(ui_->getLabel, stepperLabel(ui_->getStepper->value())); }

void ViewController::calculatePushed() {
  const float want = static_cast<float>(ui_->wantStepper->value());
  const float usual = static_cast<float>(ui_->getStepper->value());
  model.setWantedHours(want);
  if (user) {
    record::writeSetUp(*user, want);
    saveRecord();
  }
  initializeDebtArrays(usual);
  displayHomeView();
  focusAfterSwitch(ui_->timeChooser->timeButton());
}

void ViewController::initializeDebtArrays(float usualHours) {
  model.seed(usualHours, context_.clock->now());
  writeHistories(true, true);
  // The set-up's nights are told apart from lived ones in the log.
  if (user) record::seedLog(*user, model.histories());
  saveRecord();
}

void ViewController::calculateSleepDebt() {
  const float debt = model.calculateSleepDebt();
  if (user) {
    record::writeDebt(*user, debt);
    saveRecord();
  }
}

void ViewController::displaySleepDebt() {
  const record::HoursAndMinutes f = record::sleepDebtFigures(model.debt());
  showValue(ui_->debtLabel,
            tr("Sleep Debt = %1 %2").arg(platform::hoursText(f.hours), platform::minutesText(f.minutes)));
}

std::int32_t ViewController::calculatePercentage() const { return model.percentage(); }

void ViewController::displayPercentage(std::int32_t percentage) {
  showValue(ui_->percentLabel, tr("Functioning at %1%").arg(percentage));
}

// ---------------------------------------------------------------------------------------------
// Home view and the countdown

void ViewController::displayHomeView() {
  closeNightIfOver();
  if (model.bedtimeSet()) {
    displayBedtimeCountdown();
  } else {
    ui_->countDownLabel->hide();
  }
  if (!(model.bedtimeSet() && model.waketimeSet())) ui_->sleepAmountLabel->hide();
  const std::int32_t before = calculatePercentage();
  calculateSleepDebt();
  const std::int32_t after = calculatePercentage();
  // With the pickers closed the time button is the way back to them (after sleep mode, too).
  ui_->timeChooser->closePickers();
  showView(View::Tonight, true);
  if (model.bedtimeSet() && model.waketimeSet()) displaySleepAmount();
  displaySleepAndWakeTimes();
  displaySleepDebt();
  displayPercentage(after);
  timeSettingNextAction();
  if (model.bedtimeSet() && model.waketimeSet()) {
    // Both chosen (a relaunch): the segment and the time button name the same time, the wake time.
    ui_->timeChooser->selectSegment(kWakeTimeSegment);
  }
  animateBedGraphic(after, before);
  armAutoSleep();
  updateAlarms();
}

bool ViewController::closeNightIfOver() {
  const auto bed = model.bedtime(), wake = model.wakeTime();
  if (!model.closeNightIfOver(context_.clock->now())) return false;
  logNight(record::NightEnd::WakeTimePassed, bed, wake, std::nullopt, std::nullopt);
  writeNightFlags();
  saveRecord();
  return true;
}

void ViewController::logNight(record::NightEnd end, std::optional<Date> plannedBed, std::optional<Date> plannedWake,
                              std::optional<Date> actualBed, std::optional<Date> actualWake) {
  if (!user || (!plannedBed && !plannedWake)) return;
  record::LoggedNight night;
  night.plannedBedtime = plannedBed;
  night.plannedWakeTime = plannedWake;
  night.actualBedtime = actualBed;
  night.actualWakeTime = actualWake;
  night.end = end;
  record::logNight(*user, night);
}

void ViewController::writeNightFlags() {
  if (!user) return;
  record::writeNightFlags(*user, model.bedtimeSet(), model.waketimeSet());
}

void ViewController::updateAlarms() {
  // Without the record (the service out of reach) the plan is not known: its alarms pending stay.
  context_.alarmInputs.planKnown = user != nullptr;
  context_.alarmInputsKnown = true;
  context_.alarmInputs.chosen = model.chosenNight(sleeping);
  context_.alarmInputs.lived = model.livedNight(sleeping);
  context_.alarmsChanged();
  displayNextAlarm();
}

void ViewController::displayNextAlarm() {
  const auto next = context_.notifications ? nextWakeAlarm(*context_.notifications) : std::nullopt;
  if (!next) {
    showValue(ui_->nextAlarmLabel, tr("No alarm set"));
    return;
  }
  //: The next wake alarm: "Next alarm: Tue 7:30 AM"
  showValue(ui_->nextAlarmLabel,
            tr("Next alarm: %1 %2").arg(shortDayName(next->fireDate), getStringFromTime(next->fireDate)));
}

void ViewController::armAutoSleep() {
  if (!context_.clock) return;
  if (autoSleepTimer) context_.clock->cancel(autoSleepTimer);
  autoSleepTimer = 0;
  // Something to watch for: tonight's bedtime (auto sleep) or the end of the chosen night.
  const Date now = context_.clock->now();
  std::optional<Date> next;
  auto consider = [&](std::optional<Date> t) {
    if (t && *t > now && (!next || *t < *next)) next = t;
  };
  consider(model.bedtime());
  consider(model.wakeTime());
  if (model.bedtime()) consider(addSeconds(*model.bedtime(), record::kBedtimeLookBackSeconds));
  if (!next) return;
  const platform::Millis wait = std::min<platform::Millis>(*next - now, kLongestWatch);
  autoSleepTimer = context_.clock->callLater(wait, [this] {
    autoSleepTimer = 0;
    watchNight();
  });
}

void ViewController::clockJumped() {
  if (!ui_->homeView->isHidden()) {
    displayHomeView();
    watchNight();  // a bedtime passed while the machine slept may start sleep mode now
  } else if (!ui_->sleepView->isHidden()) {
    displaySleepView();
  }
}

void ViewController::watchNight() {
  const Date now = context_.clock->now();
  // Read when it falls due: the setting may have changed since tonight's bedtime was chosen.
  // Tonight's bedtime still standing means sleep mode has not started since.
  if (const auto bed = model.bedtime(); bed && *bed <= now && now <= addSeconds(*bed, kAutoSleepLatestSeconds) &&
                                        context_.alarmSettings.autoSleep && ui_->sleepView->isHidden() &&
                                        !ui_->homeView->isHidden()) {
    sleepNowButtonPushed();
    if (sleeping) return;
  }
  if (!ui_->homeView->isHidden() && closeNightIfOver()) {
    displayHomeView();
    return;
  }
  armAutoSleep();
}

void ViewController::animateBedGraphic(std::int32_t newPercentage, std::int32_t previousPercentage) {
  const std::int32_t to = std::clamp(newPercentage, 0, 100);
  const std::int32_t from = std::clamp(previousPercentage, 0, 100);
  auto* view = ui_->bedImageView;
  view->setAccessibleDescription(tr("A bed filled to %1 percent").arg(to));
  if (to == from) {
    view->stopAnimating();
    view->setImageName(graphicName(to));
    return;
  }
  QStringList frames;
  if (to > from) {
    for (std::int32_t i = from; i < to; i += 2) frames << graphicName(i);
    view->setAnimationImageNames(frames);
    view->setAnimationRepeatCount(1);
    view->setAnimationDuration(3.0);
  } else {
    frames << graphicName(from) << graphicName(to);
    view->setAnimationImageNames(frames);
    view->setAnimationRepeatCount(5);
    view->setAnimationDuration(0.75);
  }
  view->setImageName(graphicName(to));
  view->startAnimating();
}

void ViewController::displayBedtimeCountdown() {
  const auto left = model.secondsToBedtime(context_.clock->now());
  if (!left) return;
  ui_->countDownLabel->show();
  countdownSeconds = *left;
  countdownTarget = context_.clock->now() + std::chrono::seconds(*left);
  showCountdown(ui_->countDownLabel, true);
}

// Starts the one-second countdown; one that has nothing left to count (its time has passed) shows
// zero at once instead of ticking below it.
void ViewController::showCountdown(QLabel* label, bool toBedtime) {
  if (countdownSeconds > 0) {
    setTimer();
    return;
  }
  stopCountdown();
  countdownSeconds = 0;
  showValue(label, countdownText(toBedtime, 0, 0, 0));
}

// "Bedtime in %d hrs %d mins %d secs" on the home view, "%d hrs %d mins %d secs" in sleep mode.
QString ViewController::countdownText(bool toBedtime, int h, int m, int s) {
  const QString left = tr("%1 %2 %3").arg(platform::hoursText(h), platform::minutesText(m), platform::secondsText(s));
  return toBedtime ? tr("Bedtime in %1").arg(left) : left;
}

void ViewController::stopCountdown() {
  if (countdownTimer) context_.clock->cancel(countdownTimer);
  countdownTimer = 0;
}

void ViewController::setTimer() {
  if (timerRunning && countdownTimer) stopCountdown();
  countdownTimer = context_.clock->startRepeating(platform::Millis{1000}, [this] { timerRun(); });
  timerRunning = true;
}

void ViewController::timerRun() {
  // Counted on the wall clock, so a countdown is right again at its first tick after a suspend or a
  // clock change.
  const auto left = std::chrono::round<std::chrono::seconds>(countdownTarget - context_.clock->now()).count();
  countdownSeconds = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
  const std::int32_t h = getHoursFromTotalSeconds(countdownSeconds);
  const std::int32_t m = getMinutesFromTotalSeconds(countdownSeconds);
  const std::int32_t s = getSecondsFromTotalSeconds(countdownSeconds);
  if (!ui_->homeView->isHidden()) {
    showValue(ui_->countDownLabel, countdownText(true, h, m, s));
  } else if (!ui_->sleepView->isHidden()) {
    showValue(ui_->countdownToWake, countdownText(false, h, m, s));
    showValue(ui_->sleepTimeDisplay, getStringFromTime(context_.clock->now()));
  }
  if (countdownSeconds == 0) stopCountdown();
}

// ---------------------------------------------------------------------------------------------
// Tonight's bed and wake times

void ViewController::sleepWakeControllerPushed() { ui_->timeChooser->sleepWakeControllerPushed(); }

void ViewController::bedIconPushed() { ui_->timeChooser->selectSegment(kBedtimeSegment); }

void ViewController::wakeIconPushed() { ui_->timeChooser->selectSegment(kWakeTimeSegment); }

void ViewController::timeButtonPushed() { ui_->timeChooser->timeButtonPushed(); }

void ViewController::setButtonPushed() { ui_->timeChooser->setButtonPushed(); }

void ViewController::confirmTime(int segment, QTime picked) {
  if (segment != kBedtimeSegment && segment != kWakeTimeSegment) return;  // nothing to confirm

  const Date now = context_.clock->now();
  const bool bedtime = segment == kBedtimeSegment;
  const record::Confirmation c = bedtime ? model.confirmBedtime(now, picked.hour(), picked.minute())
                                         : model.confirmWakeTime(now, picked.hour(), picked.minute());
  if (user) {
    writeNightFlags();
    writeHistories(c.bedtimesChanged, c.waketimesChanged);
    saveRecord();
  }
  if (c.nightClosed && !model.bedtimeSet()) {
    // The night chosen before was over: its countdown and amount of sleep go with it.
    stopCountdown();
    ui_->countDownLabel->hide();
    ui_->sleepAmountLabel->hide();
  }
  if (bedtime) displayBedtimeCountdown();
  armAutoSleep();
  updateAlarms();
  if (c.bedtimesChanged && c.waketimesChanged) {
    // A new night moved the fourteen on: the debt is theirs at once, as the history shows it.
    calculateSleepDebt();
    displaySleepDebt();
    displayPercentage(calculatePercentage());
  }
  titleTimeButton(getStringFromTime(c.confirmed));
  displaySleepAndWakeTimes();
  displaySleepAmount();
  timeSettingNextAction();
}

void ViewController::titleTimeButton(const QString& title) { ui_->timeChooser->titleTimeButton(title); }

void ViewController::displaySleepAndWakeTimes() {
  const auto bed = model.bedtime();
  const auto wake = model.wakeTime();
  //: In place of tonight's bedtime or wake time before the person chose it
  const QString notSet = tr("Not set yet");
  showValue(ui_->sleepTime, bed ? getStringFromTime(*bed) : notSet);
  showValue(ui_->wakeTime, wake ? getStringFromTime(*wake) : notSet);
}

void ViewController::displaySleepAmount() {
  const auto amount = model.sleepAmountFigures();
  if (!amount) return;
  //: Tonight's sleep: "7 hrs and 30 mins"
  showValue(ui_->sleepAmountLabel,
            tr("%1 and %2").arg(platform::hoursText(amount->hours), platform::minutesText(amount->minutes)));
  ui_->sleepAmountLabel->show();
}

void ViewController::timeSettingNextAction() {
  ui_->timeChooser->timeSettingNextAction(model.bedtimeSet(), model.waketimeSet());
}

// ---------------------------------------------------------------------------------------------
// Sleep mode

void ViewController::focusAfterSwitch(QWidget* control) {
  // The pressed button is gone with its view: the focus goes to the control the next step is on,
  // not to whatever Qt found next (a tab, or nothing).
  control->setFocus(Qt::OtherFocusReason);
}

void ViewController::sleepNowButtonPushed() {
  if (closeNightIfOver()) displayHomeView();
  const record::SleepModel::Sleep sleep = model.goToSleep(context_.clock->now());
  if (sleep.started) {
    sleeping = true;
    wentToSleepAt = context_.clock->now();
    if (user) {
      record::writeNightFlags(*user, false, false);
      record::writeSleeping(*user, true);
      writeHistories(sleep.bedtimesChanged, false);
      saveRecord();
    }
    displaySleepView();
    focusAfterSwitch(ui_->wakeUpButton);
    updateAlarms();
    return;
  }
  ui_->sleepNowButton->setText(tr("SET WAKE TIME"));
  const auto id = context_.clock->callLater(kSleepNowTitleHold, [this] { resetSleepNowText(); });
  pendingTitleResets_.push_back(id);
}

void ViewController::resetSleepNowText() {
  ui_->sleepNowButton->setText(tr("SLEEP NOW"));
  // Forget the resets that have run; the destructor cancels only those still pending.
  std::erase_if(pendingTitleResets_, [this](platform::Clock::TimerId id) { return !context_.clock->isActive(id); });
}

void ViewController::displaySleepView() {
  showView(View::Sleep, true);
  animateSleepBed();
  showValue(ui_->sleepTimeDisplay, getStringFromTime(context_.clock->now()));
  // The night being slept keeps its wake time in entry 13, also after a relaunch in sleep mode: the
  // countdown runs to the very instant the alarm rings.
  const auto left = model.secondsToWakeUp(context_.clock->now());
  if (!left) {
    stopCountdown();
    return;
  }
  countdownSeconds = *left;
  countdownTarget = context_.clock->now() + std::chrono::seconds(*left);
  showCountdown(ui_->countdownToWake, false);
}

void ViewController::animateSleepBed() {
  QStringList frames;
  for (int z = 0; z <= 3; ++z) frames << QString::asprintf("Logo-white-%dZ.png", z);
  auto* view = ui_->sleepBedImageView;
  view->setAnimationImageNames(frames);
  view->setAnimationDuration(3.0);
  view->setAnimationRepeatCount(0);
  view->startAnimating();
}

std::optional<Date> ViewController::nextAlarmToSkip() const {
  if (!user) return std::nullopt;
  return record::wakeToSkip(record::readWeekPlan(user.get()), context_.clock->now());
}

bool ViewController::skipNextAlarm() {
  const auto wake = nextAlarmToSkip();
  if (!wake || !record::writeSkip(*user, wake)) return false;
  saveRecord();
  context_.planChanged(record::readWeekPlan(user.get()));
  displayNextAlarm();
  return true;
}

void ViewController::alarmStopped() {
  if (sleeping && !ui_->sleepView->isHidden()) wakeUp(record::NightEnd::AlarmStopped);
}

void ViewController::wakeUpButtonPushed() { wakeUp(record::NightEnd::Awake); }

void ViewController::wakeUp(record::NightEnd end) {
  // The night slept is the newest in the histories; the moments of going to sleep (when pressed on
  // this screen) and of waking up are what happened.
  const auto& h = model.histories();
  if (!h.bedtimes.empty() && !h.waketimes.empty())
    logNight(end, h.bedtimes.back(), h.waketimes.back(), wentToSleepAt, context_.clock->now());
  wentToSleepAt.reset();
  stopCountdown();
  ui_->sleepBedImageView->stopAnimating();  // nobody sees it any more
  sleeping = false;
  if (user) {
    record::writeSleeping(*user, false);
    saveRecord();
  }
  // The night is lived: displayHomeView brings the alarms in line (its wake alarm, if still ahead,
  // goes with it).
  displayHomeView();
  focusAfterSwitch(ui_->timeChooser->timeButton());
}

// ---------------------------------------------------------------------------------------------
// Time operations

std::int32_t ViewController::calculateTimeAmountInSeconds(Date start, Date end) {
  return timeofday::calculateTimeAmountInSeconds(start, end);
}

std::int32_t ViewController::getHoursFromTotalSeconds(std::int32_t total) {
  return timeofday::getHoursFromTotalSeconds(total);
}

std::int32_t ViewController::getMinutesFromTotalSeconds(std::int32_t total) {
  return timeofday::getMinutesFromTotalSeconds(total);
}

std::int32_t ViewController::getSecondsFromTotalSeconds(std::int32_t total) {
  return timeofday::getSecondsFromTotalSeconds(total);
}

QString ViewController::getStringFromTime(Date date) { return platform::clocktext::timeOfDay(date); }

}  // namespace bedwise::screens
