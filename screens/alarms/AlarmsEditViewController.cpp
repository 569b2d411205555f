#include "screens/alarms/AlarmsEditViewController.h"

#include <QLabel>
#include <QPushButton>

#include "platform/Clock.h"
#include "platform/TimePicker.h"
#include "record/WeekPlan.h"
#include "screens/TimeChooser.h"
#include "screens/alarms/AlarmText.h"
#include "store/RecordStore.h"
#include "ui_AlarmsEditViewController.h"

#include "platform/TimeTexts.h"
#include "screens/AccessibleText.h"

namespace bedwise::screens {

using alarmtext::Half;

namespace {

constexpr int kBedSegment = TimeChooser::kBedtime;
constexpr int kWakeSegment = TimeChooser::kWakeTime;

timeofday::HourMinute hourMinuteOf(const QTime& t) { return {t.hour(), t.minute()}; }
}  // namespace

AlarmsEditViewController::AlarmsEditViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::AlarmsEditViewController>()) {
  ui_->setupUi(this);
  ui_->timeChooser->setChosenText([this](int segment) -> std::optional<QString> {
    if (segment == kWakeSegment && wakeSet) return ui_->wakeTime->text();
    if (segment == kBedSegment && bedSet) return ui_->sleepTime->text();
    return std::nullopt;
  });
  connect(ui_->timeChooser, &TimeChooser::timeConfirmed, this, &AlarmsEditViewController::confirmTime);
  connect(ui_->bedIcon, &QAbstractButton::clicked, this, &AlarmsEditViewController::bedIconPushed);
  connect(ui_->wakeIcon, &QAbstractButton::clicked, this, &AlarmsEditViewController::wakeIconPushed);
  connect(ui_->backButton, &QAbstractButton::clicked, this, &AlarmsEditViewController::goBack);
}

AlarmsEditViewController::~AlarmsEditViewController() = default;

void AlarmsEditViewController::viewDidLoad() {
  night_ = context_.editedNight >= 0 && context_.editedNight < record::kWeekNights ? context_.editedNight : 0;
  // The title says which night is edited.
  ui_->titleLabel->setText(alarmtext::nightTitle(night_));
  ui_->titleLabel->setAccessibleName(tr("%1 night").arg(alarmtext::nightName(night_)));
  setWindowTitle(alarmtext::nightName(night_));
  ui_->sleepTime->setAccessibleName(tr("%1 bedtime").arg(alarmtext::nightName(night_)));
  ui_->wakeTime->setAccessibleName(tr("%1 wake time").arg(alarmtext::nightName(night_)));
  context_.fetchUser(this, [this](std::shared_ptr<store::StoredObject> record) {
    user = std::move(record);
    displayHomeView();
  });
}

void AlarmsEditViewController::displayHomeView() {
  ui_->sleepAmountLabel->hide();
  TimeChooser* chooser = ui_->timeChooser;
  chooser->closePickers();
  // A picked time means that time of day on the day the screen opened, as a phone picker dates it.
  if (context_.clock) {
    chooser->sleepTimePicker()->setDate(context_.clock->now());
    chooser->wakeTimePicker()->setDate(context_.clock->now());
  }
  const std::optional<std::string> entry = alarmtext::readNightAlarm(user.get(), night_);
  chooser->sleepTimePicker()->setTime(alarmtext::alarmPickerTime(entry, Half::Bed));
  chooser->wakeTimePicker()->setTime(alarmtext::alarmPickerTime(entry, Half::Wake));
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
  const std::optional<std::string> entry = alarmtext::readNightAlarm(user.get(), night_);
  showValue(ui_->sleepTime, alarmtext::alarmLabelText(entry, Half::Bed));
  showValue(ui_->wakeTime, alarmtext::alarmLabelText(entry, Half::Wake));
}

void AlarmsEditViewController::sleepWakeControllerPushed() { ui_->timeChooser->sleepWakeControllerPushed(); }

void AlarmsEditViewController::bedIconPushed() { ui_->timeChooser->selectSegment(kBedSegment); }

void AlarmsEditViewController::wakeIconPushed() { ui_->timeChooser->selectSegment(kWakeSegment); }

void AlarmsEditViewController::timeButtonPushed() { ui_->timeChooser->timeButtonPushed(); }

void AlarmsEditViewController::setButtonPushed() { ui_->timeChooser->setButtonPushed(); }

void AlarmsEditViewController::confirmTime(int segment, QTime picked) {
  const std::string entry = alarmtext::readNightAlarm(user.get(), night_).value_or(std::string());
  QString title = QStringLiteral("00:00");
  if (segment == kBedSegment) {
    bedSet = true;
    sleepPicked = hourMinuteOf(picked);
    sleepTimeVal = ui_->timeChooser->sleepTimePicker()->date();
    const std::string compact = timeofday::getCompactStringFromTime(sleepPicked);
    bedAlarm = alarmtext::alarmPart(compact);
    const std::string rewritten = alarmtext::rewriteAlarm(entry, Half::Bed, bedAlarm);
    storeNightAlarm(rewritten);
    // The time as the night keeps it, on the person's clock (as its label shows it).
    title = alarmtext::alarmLabelText(rewritten, Half::Bed);
  } else if (segment == kWakeSegment) {
    wakeSet = true;
    wakePicked = hourMinuteOf(picked);
    wakeTimeVal = ui_->timeChooser->wakeTimePicker()->date();
    const std::string compact = timeofday::getCompactStringFromTime(wakePicked);
    wakeAlarm = alarmtext::alarmPart(compact);
    const std::string rewritten = alarmtext::rewriteAlarm(entry, Half::Wake, wakeAlarm);
    storeNightAlarm(rewritten);
    title = alarmtext::alarmLabelText(rewritten, Half::Wake);
  }
  setTimeButtonTitle(title);
  displaySleepAndWakeTimes();
  displaySleepAmount();
  timeSettingNextAction();
}

void AlarmsEditViewController::storeNightAlarm(const std::string& entry) {
  // A record without a week of alarms gets one again, the other nights as at first launch. Alarms
  // stored as another type are left alone: the service would refuse an array there, and the
  // refused change would ride along with, and sink, every later save of this copy.
  if (!user || !record::writeNightAlarm(*user, night_, entry)) return;
  user->queueSave();
  context_.planChanged(record::readWeekPlan(user.get()));
}

void AlarmsEditViewController::displaySleepAmount() {
  if (!(bedSet && wakeSet)) return;
  // From the hour and minute the texts show: a picker's date on a clock-change day can lie an hour
  // away from the time of day picked.
  const std::int32_t seconds = timeofday::calculateTimeAmountInSeconds(sleepPicked, wakePicked);
  showValue(ui_->sleepAmountLabel, tr("%1 and %2")
                                       .arg(platform::hoursText(timeofday::getHoursFromTotalSeconds(seconds)),
                                            platform::minutesText(timeofday::getMinutesFromTotalSeconds(seconds))));
  ui_->sleepAmountLabel->show();
}

void AlarmsEditViewController::timeSettingNextAction() { ui_->timeChooser->timeSettingNextAction(bedSet, wakeSet); }

void AlarmsEditViewController::setTimeButtonTitle(const QString& title) { ui_->timeChooser->titleTimeButton(title); }

bool AlarmsEditViewController::goBack() {
  // Nothing to wait for: the week table made next fetches the record after this screen's saves.
  emit backRequested();
  return true;
}

void AlarmsEditViewController::waitForSaves() {
  if (user) user->waitForSaves();
}

}  // namespace bedwise::screens
