#include "screens/alarms/AlarmsEditViewController.h"

#include <QLabel>
#include <QPushButton>

#include "platform/Clock.h"
#include "platform/SegmentedControl.h"
#include "platform/TimePicker.h"
#include "record/SleepRecord.h"
#include "screens/alarms/AlarmText.h"
#include "store/RecordStore.h"
#include "ui_AlarmsEditViewController.h"

#include "screens/AccessibleText.h"

namespace bedwise::screens {

using alarmtext::Half;

namespace {

constexpr int kBedSegment = 0;
constexpr int kWakeSegment = 1;

timeofday::HourMinute hourMinuteOf(const QTime& t) { return {t.hour(), t.minute()}; }
}  // namespace

AlarmsEditViewController::AlarmsEditViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::AlarmsEditViewController>()) {
  ui_->setupUi(this);
  connect(ui_->sleepWakeController, &platform::SegmentedControl::segmentPushed, this,
          &AlarmsEditViewController::sleepWakeControllerPushed);
  connect(ui_->bedIcon, &QAbstractButton::clicked, this, &AlarmsEditViewController::bedIconPushed);
  connect(ui_->wakeIcon, &QAbstractButton::clicked, this, &AlarmsEditViewController::wakeIconPushed);
  connect(ui_->timeButton, &QAbstractButton::clicked, this, &AlarmsEditViewController::timeButtonPushed);
  connect(ui_->setButton, &QAbstractButton::clicked, this, &AlarmsEditViewController::setButtonPushed);
  connect(ui_->backButton, &QAbstractButton::clicked, this, &AlarmsEditViewController::goBack);
}

AlarmsEditViewController::~AlarmsEditViewController() = default;

void AlarmsEditViewController::viewDidLoad() {
  user = context_.store ? context_.store->fetchFirstRecord(context_.getUnique()) : nullptr;
  displayHomeView();
}

void AlarmsEditViewController::displayHomeView() {
  ui_->sleepAmountLabel->hide();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();
  // A picked time means that time of day on the day the screen opened, as a phone picker dates it.
  if (context_.clock) {
    ui_->sleepTimePicker->setDate(context_.clock->now());
    ui_->wakeTimePicker->setDate(context_.clock->now());
  }
  const std::optional<std::string> entry = alarmtext::readFirstAlarm(user.get());
  ui_->sleepTimePicker->setTime(alarmtext::alarmPickerTime(entry, Half::Bed));
  ui_->wakeTimePicker->setTime(alarmtext::alarmPickerTime(entry, Half::Wake));
  displaySleepAndWakeTimes();
  timeSettingNextAction();
}

void AlarmsEditViewController::displaySleepAndWakeTimes() {
  // Read afresh each time, so a rewrite shows at once. Without a record both stay empty.
  if (!user) {
    showValue(ui_->sleepTime, QString());
    showValue(ui_->wakeTime, QString());
    return;
  }
  const std::optional<std::string> entry = alarmtext::readFirstAlarm(user.get());
  showValue(ui_->sleepTime, alarmtext::alarmLabelText(entry, Half::Bed));
  showValue(ui_->wakeTime, alarmtext::alarmLabelText(entry, Half::Wake));
}

void AlarmsEditViewController::sleepWakeControllerPushed() {
  ui_->timeButton->show();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();
  const int segment = ui_->sleepWakeController->selectedSegmentIndex();
  if (segment == kWakeSegment)
    setTimeButtonTitle(wakeSet ? ui_->wakeTime->text() : QString::fromLatin1(kSetWakePrompt));
  if (segment == kBedSegment)
    setTimeButtonTitle(bedSet ? ui_->sleepTime->text() : QString::fromLatin1(kSetBedPrompt));
}

void AlarmsEditViewController::bedIconPushed() {
  ui_->sleepWakeController->setSelectedSegmentIndex(kBedSegment);
  sleepWakeControllerPushed();
}

void AlarmsEditViewController::wakeIconPushed() {
  ui_->sleepWakeController->setSelectedSegmentIndex(kWakeSegment);
  sleepWakeControllerPushed();
}

void AlarmsEditViewController::timeButtonPushed() {
  ui_->timeButton->hide();
  ui_->setButton->show();
  if (ui_->sleepWakeController->selectedSegmentIndex() == kBedSegment) {
    ui_->sleepTimePicker->show();
    ui_->sleepTimePicker->setFocus();
  } else {
    ui_->wakeTimePicker->show();
    ui_->wakeTimePicker->setFocus();
  }
}

void AlarmsEditViewController::setButtonPushed() {
  ui_->timeButton->show();
  ui_->sleepTimePicker->hide();
  ui_->wakeTimePicker->hide();
  ui_->setButton->hide();

  const std::string entry = alarmtext::readFirstAlarm(user.get()).value_or(std::string());
  const int segment = ui_->sleepWakeController->selectedSegmentIndex();
  QString title = QStringLiteral("00:00");
  if (segment == kBedSegment) {
    bedSet = true;
    sleepPicked = hourMinuteOf(ui_->sleepTimePicker->time());
    sleepTimeVal = ui_->sleepTimePicker->date();
    const std::string compact = timeofday::getCompactStringFromTime(sleepPicked);
    bedAlarm = alarmtext::alarmPart(compact);
    storeFirstAlarm(alarmtext::rewriteAlarm(entry, Half::Bed, bedAlarm));
    title = QString::fromStdString(compact);
  } else if (segment == kWakeSegment) {
    wakeSet = true;
    wakePicked = hourMinuteOf(ui_->wakeTimePicker->time());
    wakeTimeVal = ui_->wakeTimePicker->date();
    const std::string compact = timeofday::getCompactStringFromTime(wakePicked);
    wakeAlarm = alarmtext::alarmPart(compact);
    storeFirstAlarm(alarmtext::rewriteAlarm(entry, Half::Wake, wakeAlarm));
    title = QString::fromStdString(compact);
  }
  if (user) user->queueSave();
  setTimeButtonTitle(title);
  displaySleepAndWakeTimes();
  displaySleepAmount();
  timeSettingNextAction();
}

void AlarmsEditViewController::storeFirstAlarm(const std::string& entry) {
  if (!user) return;
  const store::Value current = user->readKey(record::key::alarms);
  if (current.isNull()) {
    // No week of alarms at all: give the record one again, the other nights as at first launch,
    // rather than drop the person's choice.
    store::Array week(record::kAlarmCount, store::Value(record::kFirstLaunchAlarm));
    week[0] = store::Value(entry);
    user->writeKey(record::key::alarms, store::Value::array(std::move(week)));
    return;
  }
  store::ArrayRef alarms = current.asArray();
  // Stored as another type, the key cannot take an array: the service would refuse it, and the
  // refused change would ride along with, and sink, every later save of this copy.
  if (!alarms) return;
  // Changed in place: the record notices it with the next save.
  if (alarms->empty()) alarms->assign(record::kAlarmCount, store::Value(record::kFirstLaunchAlarm));
  (*alarms)[0] = store::Value(entry);
}

void AlarmsEditViewController::displaySleepAmount() {
  if (!(bedSet && wakeSet) || !sleepTimeVal || !wakeTimeVal) return;
  const std::int32_t seconds = timeofday::calculateTimeAmountInSeconds(*sleepTimeVal, *wakeTimeVal);
  showValue(ui_->sleepAmountLabel, QString::asprintf("%d hrs and %d mins", timeofday::getHoursFromTotalSeconds(seconds),
                                                   timeofday::getMinutesFromTotalSeconds(seconds)));
  ui_->sleepAmountLabel->show();
}

void AlarmsEditViewController::timeSettingNextAction() {
  if (!bedSet) {
    ui_->sleepWakeController->setSelectedSegmentIndex(kBedSegment);
    setTimeButtonTitle(QString::fromLatin1(kSetBedPrompt));
  }
  if (wakeSet) return;
  ui_->sleepWakeController->setSelectedSegmentIndex(kWakeSegment);
  setTimeButtonTitle(QString::fromLatin1(kSetWakePrompt));
}

void AlarmsEditViewController::setTimeButtonTitle(const QString& title) {
  ui_->timeButton->setText(title);
  // A compact time such as '1045 ' means little when read out alone.
  const bool prompt = title == QLatin1String(kSetWakePrompt) || title == QLatin1String(kSetBedPrompt);
  ui_->timeButton->setAccessibleName(prompt ? title : QStringLiteral("Chosen time %1, change it").arg(title.trimmed()));
}

void AlarmsEditViewController::goBack() {
  waitForSaves();
  emit backRequested();
}

void AlarmsEditViewController::waitForSaves() {
  if (user) user->waitForSaves();
}

}  // namespace bedwise::screens
