#include "screens/home/ViewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include <QPushButton>
#include <QTimeEdit>
#include <QTimeZone>

#include "platform/AnimatedImageView.h"
#include "platform/Images.h"
#include "platform/NotificationScheduler.h"
#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"
#include "record/SleepRecord.h"
#include "screens/home/HomeIcons.h"
#include "screens/home/HomeStyle.h"
#include "screens/home/PickedTime.h"
#include "store/RecordStore.h"
#include "time/TimeOfDay.h"
#include "ui_ViewController.h"

namespace bedwise::screens {

namespace {

namespace key = record::key;
using store::Value;

constexpr int kBedtimeSegment = 0;
constexpr int kWakeTimeSegment = 1;

// A pair whose bedtime lies more than this after its wake time is not a night slept.
constexpr double kLeftOutGapSeconds = 72000.0;
// Placeholders a new night puts into the history not yet chosen: one second past that limit.
constexpr double kPlaceholderGapSeconds = 72001.0;
constexpr double kEarlyBedtimeLeadSeconds = 1800.0;
constexpr platform::Millis kSleepNowTitleHold{3000};

const char* const kBedtimeBody = "Sleep time";
const char* const kEarlyBedtimeBody = "Less than 30 mins until bedtime!";
const char* const kWakeBody = "Wake Up Time!";
const char* const kAlertAction = "Go To App";
const char* const kAlarmSound = "alarm-clock-sound.caf";

// Truncation toward zero that cannot overflow: NaN gives 0, out-of-range values the nearest bound.
// (Converting an out-of-range float to an integer is undefined behaviour.)
std::int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A stored real as single precision; beyond float's range it saturates instead of overflowing.
float readSingle(const store::StoredObject* record, const char* name) {
  if (!record) return 0.0f;
  const auto v = record->readKey(name).asReal();
  if (!v || std::isnan(*v)) return 0.0f;
  return static_cast<float>(std::clamp(*v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// b - a in seconds without overflowing 64-bit milliseconds on far-apart dates.
double secondsFrom(Date a, Date b) {
  return (static_cast<double>(millisOf(b)) - static_cast<double>(millisOf(a))) / 1000.0;
}

QString graphicName(std::int32_t percentage) { return QString::asprintf("graphic%d.png", percentage / 2); }

QString stepperText(double hoursValue) {
  const std::int32_t h = truncateToInt32(hoursValue);
  const std::int32_t m = truncateToInt32((hoursValue - h) * 60.0);
  return QString::asprintf("%d hrs %d min", h, m);
}

std::string deviceTimeZone() { return QTimeZone::systemTimeZoneId().toStdString(); }

}  // namespace

ViewController::ViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::ViewController>()) {
  ui_->setupUi(this);
  setStyleSheet(homeStyleSheet());
  ui_->bedImageView->setClock(context_.clock);
  ui_->sleepBedImageView->setClock(context_.clock);
  // The steppers start at the layout's values; their labels say so from the start.
  ui_->wantLabel->setText(stepperText(ui_->wantStepper->value()));
  ui_->getLabel->setText(stepperText(ui_->getStepper->value()));
  ui_->sleepWakeController->setSelectedSegmentIndex(kBedtimeSegment);
  applyIcons();
  connectControls();
}

ViewController::~ViewController() {
  // Timers on the clock call back into this screen; none may outlive it.
  if (context_.clock) {
    if (countdownTimer) context_.clock->cancel(countdownTimer);
    for (auto id : pendingTitleResets_) context_.clock->cancel(id);
  }
}

void ViewController::applyIcons() {
  ui_->bedIcon->setIcon(bedtimeIcon());
  ui_->wakeIcon->setIcon(wakeTimeIcon());
  ui_->bedIcon->setIconSize(QSize(28, 28));
  ui_->wakeIcon->setIconSize(QSize(28, 28));
  ui_->bedOnIcon->setPixmap(bedPixmap(20));
  const QPixmap logo = platform::imageNamed("Logo-white-3Z.png");
  if (!logo.isNull()) ui_->setUpLogo->setPixmap(logo.scaledToHeight(120, Qt::SmoothTransformation));
}

void ViewController::connectControls() {
  connect(ui_->wantStepper, &platform::Stepper::valuePushed, this, [this] { wantStepperPushed(); });
  connect(ui_->getStepper, &platform::Stepper::valuePushed, this, [this] { getStepperPushed(); });
  connect(ui_->calculateButton, &QPushButton::clicked, this, [this] { calculatePushed(); });
  connect(ui_->sleepWakeController, &platform::SegmentedControl::segmentPushed, this,
          [this] { sleepWakeControllerPushed(); });
  connect(ui_->timeButton, &QPushButton::clicked, this, [this] { timeButtonPushed(); });
  connect(ui_->setButton, &QPushButton::clicked, this, [this] { setButtonPushed(); });
  connect(ui_->bedIcon, &QPushButton::clicked, this, [this] { bedIconPushed(); });
  connect(ui_->wakeIcon, &QPushButton::clicked, this, [this] { wakeIconPushed(); });
  connect(ui_->sleepNowButton, &QPushButton::clicked, this, [this] { sleepNowButtonPushed(); });
  connect(ui_->wakeUpButton, &QPushButton::clicked, this, [this] { wakeUpButtonPushed(); });
}

bool ViewController::countdownTicking() const {
  return countdownTimer != 0 && context_.clock && context_.clock->isActive(countdownTimer);
}

// ---------------------------------------------------------------------------------------------
// Loading, set-up and the sleep-debt model

void ViewController::viewDidLoad() {
  // Notification permission: the desktop scheduler needs none, so there is nothing to register.
  timerRunning = false;
  user = context_.store ? context_.store->fetchFirstRecord(getUnique()) : nullptr;
  const std::int32_t isSetUp = record::readInt(user.get(), key::isSetUp);
  const std::int32_t isSleeping = record::readInt(user.get(), key::isSleeping);
  if (isSetUp != 0) {
    const std::int32_t hrs = record::readInt(user.get(), key::wantHrs);
    const std::int32_t mins = record::readInt(user.get(), key::wantMins);
    wantTime = static_cast<float>(static_cast<double>(hrs) + static_cast<double>(mins) / 60.0);
    debt = readSingle(user.get(), key::sleepDebt);
    bedtimeSet = record::readInt(user.get(), key::bedtimeSet) != 0;
    waketimeSet = record::readInt(user.get(), key::waketimeSet) != 0;
    if (isSleeping != 0) {
      // After a relaunch only the history still knows the wake time that sleep mode counts to.
      takeHistories();
      wakeTimeVal = record::dateAt(waketimes, record::kHistoryLength - 1);
      displaySleepView();
    } else {
      displayHomeView();
    }
  } else {
    displaySetUpView();
  }
}

void ViewController::displaySetUpView() {
  // Hide before showing, so the layout never has to make room for two views at once.
  ui_->sleepView->hide();
  ui_->homeView->hide();
  ui_->setUpView->show();
}

void ViewController::wantStepperPushed() { ui_->wantLabel->setText(stepperText(ui_->wantStepper->value())); }

void ViewController::getStepperPushed() { ui_->getLabel->setText(stepperText(ui_->getStepper->value())); }

void ViewController::calculatePushed() {
  wantTime = static_cast<float>(ui_->wantStepper->value());
  const float usual = static_cast<float>(ui_->getStepper->value());
  if (user) {
    const float whole = std::trunc(wantTime);
    user->writeKey(key::wantHrs, Value(truncateToInt32(whole)));
    user->writeKey(key::wantMins, Value((wantTime - whole) * 60.0f));
    user->writeKey(key::isSetUp, Value(1));
    user->queueSave();
  }
  initializeDebtArrays(usual);
  displayHomeView();
}

void ViewController::initializeDebtArrays(float usualHours) {
  bedtimes = record::readArray(user.get(), key::bedtimes);
  waketimes = record::readArray(user.get(), key::waketimes);
  // A set-up seeds a whole new history; anything an earlier, broken set-up left would make it longer.
  bedtimes->clear();
  waketimes->clear();
  const float s = usualHours * 60.0f * 60.0f;
  for (std::int32_t c = -1209600; c <= -86400; c += 86400) {
    const Date bedtime = addSeconds(context_.clock->now(), c);
    const std::int32_t k = truncateToInt32(s + static_cast<float>(c));
    const Date wakeTime = addSeconds(context_.clock->now(), k);
    bedtimes->emplace_back(bedtime);
    waketimes->emplace_back(wakeTime);
  }
  if (user) {
    if (recordMayHoldArray(key::bedtimes)) user->writeKey(key::bedtimes, Value(bedtimes));
    if (recordMayHoldArray(key::waketimes)) user->writeKey(key::waketimes, Value(waketimes));
    user->queueSave();
  }
}

// The record service keeps one type per key: an array written over a key that holds another type
// is refused, and with it every later save of this record. Such a history stays on this screen.
bool ViewController::recordMayHoldArray(const char* name) const {
  if (!user) return false;
  const Value current = user->readKey(name);
  return current.isNull() || current.kind() == Value::Kind::Array;
}

float ViewController::wantedHoursForArithmetic() const {
  if (std::isnan(wantTime)) return 8.0f;
  return std::clamp(wantTime, kLeastWantedHours, kMostWantedHours);
}

void ViewController::calculateSleepDebt() {
  const float want = wantedHoursForArithmetic();
  std::int32_t n = 0;
  double asleep = 0.0;
  for (std::size_t i = 0; i < record::kHistoryLength; ++i) {
    const auto bed = record::dateAt(bedtimes, i);
    const auto wake = record::dateAt(waketimes, i);
    if (!bed || !wake) continue;  // a date lost from the history counts as no night
    const double d = secondsFrom(*wake, *bed);
    if (d > kLeftOutGapSeconds) continue;
    ++n;
    asleep -= d;
  }
  const double slept = asleep / 3600.0;
  const double awake = static_cast<double>(n * 24) - slept;
  const double called = awake * static_cast<double>(want) / static_cast<double>(24.0f - want);
  debt = static_cast<float>(std::clamp(slept - called, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
  if (user) {
    user->writeKey(key::sleepDebt, Value(debt));
    user->queueSave();
  }
}

void ViewController::displaySleepDebt() {
  const std::int32_t h = truncateToInt32(-debt);
  const float minutes = (debt + static_cast<float>(h)) * -60.0f;
  ui_->debtLabel->setText(QString::asprintf("Sleep Debt = %d hrs %d mins", h, truncateToInt32(minutes)));
}

std::int32_t ViewController::calculatePercentage() const {
  const float want = wantedHoursForArithmetic();
  const float r = want / (24.0f - want);
  const float most = (0.0f - r * 24.0f) * -14.0f;
  const float p = (debt / most + 1.0f) * 100.0f;
  return truncateToInt32(p);
}

void ViewController::displayPercentage(std::int32_t percentage) {
  ui_->percentLabel->setText(QString::asprintf("Functioning at %d%%", percentage));
}

// ---------------------------------------------------------------------------------------------
// Home view and the countdown

void ViewController::takeHistories() {
  // Without a record the screen keeps its own copy (seeded by a set-up), so it still works.
  if (user || !bedtimes || !waketimes) {
    bedtimes = record::readArray(user.get(), key::bedtimes);
    waketimes = record::readArray(user.get(), key::waketimes);
  }
  repairHistories();
}

// Another client or a partial save can leave histories that are not fourteen entries long. Short
// ones are filled at the old end with placeholder nights the debt leaves out; long ones lose their
// oldest entries, beyond the fourteen nights kept. Entry 13 stays tonight.
void ViewController::repairHistories() {
  const std::size_t length = record::kHistoryLength;
  if (bedtimes->size() == length && waketimes->size() == length) return;
  const Date now = context_.clock->now();
  // A history that held nothing has only a placeholder for tonight: its time was never chosen.
  if (bedtimes->empty()) bedtimeSet = false;
  if (waketimes->empty()) waketimeSet = false;
  auto fit = [&](store::ArrayRef& history, bool isBedtimes) {
    if (history->size() > length) history->erase(history->begin(), history->end() - static_cast<long>(length));
    while (history->size() < length) {
      const std::size_t missing = length - history->size();
      const Date wake = addSeconds(now, -static_cast<double>(missing + 1) * 86400.0);
      history->emplace(history->begin(), isBedtimes ? addSeconds(wake, kPlaceholderGapSeconds) : wake);
    }
  };
  fit(bedtimes, true);
  fit(waketimes, false);
  // The record's own arrays were repaired in place; an absent key gets the repaired array.
  if (user && user->readKey(key::bedtimes).isNull()) user->writeKey(key::bedtimes, Value(bedtimes));
  if (user && user->readKey(key::waketimes).isNull()) user->writeKey(key::waketimes, Value(waketimes));
}

void ViewController::displayHomeView() {
  takeHistories();
  const std::size_t tonight = record::kHistoryLength - 1;
  if (waketimeSet) {
    wakeTimeVal = record::dateAt(waketimes, tonight);
    waketimeSet = wakeTimeVal.has_value();  // a flag without its date cannot be shown or counted to
  }
  if (bedtimeSet) {
    sleepTimeVal = record::dateAt(bedtimes, tonight);
    bedtimeSet = sleepTimeVal.has_value();
  }
  if (bedtimeSet) {
    displayBedtimeCountdown();
  } else {
    ui_->countDownLabel->hide();
  }
  if (!(bedtimeSet && waketimeSet)) ui_->sleepAmountLabel->hide();
  const std::int32_t before = calculatePercentage();
  calculateSleepDebt();
  const std::int32_t after = calculatePercentage();
  ui_->sleepView->hide();
  ui_->setUpView->hide();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();
  // With the pickers closed the time button is the way back to them (after sleep mode, too).
  ui_->timeButton->show();
  ui_->homeView->show();
  if (bedtimeSet && waketimeSet) displaySleepAmount();
  displaySleepAndWakeTimes();
  displaySleepDebt();
  displayPercentage(after);
  timeSettingNextAction();
  animateBedGraphic(after, before);
}

void ViewController::animateBedGraphic(std::int32_t newPercentage, std::int32_t previousPercentage) {
  const std::int32_t to = std::clamp(newPercentage, 0, 100);
  const std::int32_t from = std::clamp(previousPercentage, 0, 100);
  auto* view = ui_->bedImageView;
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
  if (!sleepTimeVal) return;
  ui_->countDownLabel->show();
  countdownSeconds = calculateTimeAmountInSeconds(context_.clock->now(), *sleepTimeVal);
  setTimer();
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
  countdownSeconds = countdownSeconds - 1;
  const std::int32_t h = getHoursFromTotalSeconds(countdownSeconds);
  const std::int32_t m = getMinutesFromTotalSeconds(countdownSeconds);
  const std::int32_t s = getSecondsFromTotalSeconds(countdownSeconds);
  if (!ui_->homeView->isHidden()) {
    ui_->countDownLabel->setText(QString::asprintf("Bedtime in %d hrs %d mins %d secs", h, m, s));
  } else if (!ui_->sleepView->isHidden()) {
    ui_->countdownToWake->setText(QString::asprintf("%d hrs %d mins %d secs", h, m, s));
    ui_->sleepTimeDisplay->setText(getStringFromTime(context_.clock->now()));
  }
  if (countdownSeconds == 0) stopCountdown();
}

// ---------------------------------------------------------------------------------------------
// Tonight's bed and wake times

void ViewController::sleepWakeControllerPushed() {
  ui_->timeButton->show();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();
  const int segment = ui_->sleepWakeController->selectedSegmentIndex();
  if (segment == kWakeTimeSegment) titleTimeButton(waketimeSet ? ui_->wakeTime->text() : "SET WAKE TIME");
  if (segment == kBedtimeSegment) titleTimeButton(bedtimeSet ? ui_->sleepTime->text() : "SET BED TIME");
}

void ViewController::bedIconPushed() {
  ui_->sleepWakeController->setSelectedSegmentIndex(kBedtimeSegment);
  sleepWakeControllerPushed();
}

void ViewController::wakeIconPushed() {
  ui_->sleepWakeController->setSelectedSegmentIndex(kWakeTimeSegment);
  sleepWakeControllerPushed();
}

void ViewController::timeButtonPushed() {
  ui_->timeButton->hide();
  ui_->setButton->show();
  if (ui_->sleepWakeController->selectedSegmentIndex() == kBedtimeSegment) {
    ui_->sleepTimePicker->show();
  } else {
    ui_->wakeTimePicker->show();
  }
}

void ViewController::cancelPendingNotifications(const std::vector<std::string>& bodies) {
  if (!context_.notifications) return;
  // Looked up by body, so alarms scheduled before a relaunch are found too.
  for (const auto& pending : context_.notifications->scheduledLocalNotifications())
    if (std::find(bodies.begin(), bodies.end(), pending.alertBody) != bodies.end())
      context_.notifications->cancelLocalNotification(pending.id);
}

// A confirmation while neither time is chosen starts a new night: both histories move on by one
// entry, the other one getting a placeholder the debt leaves out until its own time is confirmed.
// Otherwise it is tonight's entry 13 that changes.
void ViewController::startNewNightOrReplaceTonight(bool wasSet, bool otherSet, const store::ArrayRef& own,
                                                   const store::ArrayRef& other, Date confirmed,
                                                   double placeholderOffset) {
  const std::size_t tonight = record::kHistoryLength - 1;
  if (wasSet || otherSet) {
    own->erase(own->begin() + static_cast<long>(tonight));
    own->emplace_back(confirmed);
    return;
  }
  own->erase(own->begin());
  other->erase(other->begin());
  own->emplace_back(confirmed);
  other->emplace_back(addSeconds(confirmed, placeholderOffset));
}

void ViewController::setButtonPushed() {
  ui_->timeButton->show();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();
  const int segment = ui_->sleepWakeController->selectedSegmentIndex();
  if (segment != kBedtimeSegment && segment != kWakeTimeSegment) return;  // nothing to confirm

  platform::LocalNotification main;
  main.alertAction = kAlertAction;
  main.timeZone = deviceTimeZone();
  const Date now = context_.clock->now();
  QString title = "00:00";
  // The user's arrays when there is a record; the screen's own copy otherwise.
  takeHistories();

  if (segment == kBedtimeSegment) {
    const bool wasSet = bedtimeSet;
    bedtimeSet = true;
    const QTime picked = ui_->sleepTimePicker->time();
    sleepTimeVal = nextOccurrenceAfter(now, picked.hour(), picked.minute());
    if (user) user->writeKey(key::bedtimeSet, Value(1));
    startNewNightOrReplaceTonight(wasSet, waketimeSet, bedtimes, waketimes, *sleepTimeVal, -kPlaceholderGapSeconds);
    title = getStringFromTime(*sleepTimeVal);
    cancelPendingNotifications({kBedtimeBody, kEarlyBedtimeBody});
    main.fireDate = *sleepTimeVal;
    main.alertBody = kBedtimeBody;
    platform::LocalNotification early;
    early.alertAction = kAlertAction;
    early.timeZone = main.timeZone;
    early.fireDate = addSeconds(*sleepTimeVal, -kEarlyBedtimeLeadSeconds);
    early.alertBody = kEarlyBedtimeBody;
    if (secondsFrom(now, early.fireDate) / 60.0 > 30.0 && context_.notifications)
      context_.notifications->scheduleLocalNotification(early);
    displayBedtimeCountdown();
  } else {
    const bool wasSet = waketimeSet;
    waketimeSet = true;
    const QTime picked = ui_->wakeTimePicker->time();
    // The alarm belongs to the morning after tonight's bedtime, when one is chosen; never to a
    // moment already past (a bedtime left over from a night not slept).
    const Date after = bedtimeSet && sleepTimeVal ? std::max(*sleepTimeVal, now) : now;
    wakeTimeVal = nextOccurrenceAfter(after, picked.hour(), picked.minute());
    if (user) user->writeKey(key::waketimeSet, Value(1));
    startNewNightOrReplaceTonight(wasSet, bedtimeSet, waketimes, bedtimes, *wakeTimeVal, kPlaceholderGapSeconds);
    title = getStringFromTime(*wakeTimeVal);
    cancelPendingNotifications({kWakeBody});
    main.fireDate = *wakeTimeVal;
    main.alertBody = kWakeBody;
    main.soundName = kAlarmSound;
  }
  if (user) user->queueSave();
  if (context_.notifications) context_.notifications->scheduleLocalNotification(main);
  titleTimeButton(title);
  displaySleepAndWakeTimes();
  displaySleepAmount();
  timeSettingNextAction();
}

void ViewController::titleTimeButton(const QString& title) {
  ui_->timeButton->setText(title);
  ui_->timeButton->setAccessibleDescription(title);
}

void ViewController::displaySleepAndWakeTimes() {
  ui_->sleepTime->setText(bedtimeSet && sleepTimeVal ? getStringFromTime(*sleepTimeVal) : QString("00:00 PM"));
  ui_->wakeTime->setText(waketimeSet && wakeTimeVal ? getStringFromTime(*wakeTimeVal) : QString("00:00 AM"));
}

void ViewController::displaySleepAmount() {
  if (!(bedtimeSet && waketimeSet && sleepTimeVal && wakeTimeVal)) return;
  const std::int32_t total = calculateTimeAmountInSeconds(*sleepTimeVal, *wakeTimeVal);
  ui_->sleepAmountLabel->setText(
      QString::asprintf("%d hrs and %d mins", getHoursFromTotalSeconds(total), getMinutesFromTotalSeconds(total)));
  ui_->sleepAmountLabel->show();
}

void ViewController::timeSettingNextAction() {
  if (!bedtimeSet) {
    ui_->sleepWakeController->setSelectedSegmentIndex(kBedtimeSegment);
    titleTimeButton("SET BED TIME");
  }
  if (!waketimeSet) {
    ui_->sleepWakeController->setSelectedSegmentIndex(kWakeTimeSegment);
    titleTimeButton("SET WAKE TIME");
  }
}

// ---------------------------------------------------------------------------------------------
// Sleep mode

void ViewController::sleepNowButtonPushed() {
  if (waketimeSet) {
    waketimeSet = false;
    bedtimeSet = false;
    if (user) {
      user->writeKey(key::waketimeSet, Value(0));
      user->writeKey(key::bedtimeSet, Value(0));
      user->writeKey(key::isSleeping, Value(1));
      user->queueSave();
    }
    displaySleepView();
    return;
  }
  ui_->sleepNowButton->setText("SET WAKE TIME");
  const auto id = context_.clock->callLater(kSleepNowTitleHold, [this] { resetSleepNowText(); });
  pendingTitleResets_.push_back(id);
}

void ViewController::resetSleepNowText() {
  ui_->sleepNowButton->setText("SLEEP NOW");
  // Forget the resets that have run; the destructor cancels only those still pending.
  std::erase_if(pendingTitleResets_, [this](platform::Clock::TimerId id) { return !context_.clock->isActive(id); });
}

void ViewController::displaySleepView() {
  ui_->setUpView->hide();
  ui_->homeView->hide();
  ui_->sleepView->show();
  animateSleepBed();
  if (!wakeTimeVal) {
    // No wake time anywhere (an odd record): the view shows, without a countdown.
    stopCountdown();
    ui_->sleepTimeDisplay->setText(getStringFromTime(context_.clock->now()));
    return;
  }
  countdownSeconds = calculateTimeAmountInSeconds(context_.clock->now(), *wakeTimeVal);
  setTimer();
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

void ViewController::wakeUpButtonPushed() {
  stopCountdown();
  ui_->sleepBedImageView->stopAnimating();  // nobody sees it any more
  if (user) {
    user->writeKey(key::isSleeping, Value(0));
    user->queueSave();
  }
  displayHomeView();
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

QString ViewController::getStringFromTime(Date date) {
  return QString::fromStdString(timeofday::getDisplayStringFromTime(date));
}

}  // namespace bedwise::screens
