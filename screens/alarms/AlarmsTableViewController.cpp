#include "screens/alarms/AlarmsTableViewController.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Images.h"
#include "screens/AccessibleText.h"
#include "screens/alarms/AlarmText.h"
#include "ui_AlarmsTableViewController.h"

namespace bedwise::screens {

namespace {
constexpr int kRowCount = record::kWeekNights;

QDate qDate(const record::LocalDay& d) { return QDate(d.year, d.month, d.day); }
}  // namespace

AlarmsTableViewController::AlarmsTableViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::AlarmsTableViewController>()) {
  ui_->setupUi(this);
  // The nights scroll in a window too short for all seven. The scroll area is made here rather than
  // in the layout file: there the list would be made without a parent and miss the screen's style.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("weekTable"));
  scroll->setAccessibleName(ui_->nightsList->accessibleName());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_->rootLayout->replaceWidget(ui_->nightsList, scroll);
  scroll->setWidget(ui_->nightsList);
  // The nights are a list of seven rows of real widgets, so assistive technology reaches every
  // row's times, its alarm switch and its Edit button, and can operate them.
  platform::setAccessibleRole(ui_->nightsList, QAccessible::List);
  for (int row = 0; row < kRowCount; ++row) {
    platform::setAccessibleRole(nightRow(row), QAccessible::ListItem);
    // A switch: its press or toggle flips its checked state, which is then stored.
    platform::setAccessibleRole(alarmButton(row), QAccessible::CheckBox);
    connect(alarmButton(row), &QAbstractButton::clicked, this, [this, row] { switchNight(row); });
    connect(editButton(row), &QAbstractButton::clicked, this, [this, row] { editNight(row); });
  }
  connect(ui_->skipButton, &QAbstractButton::clicked, this, &AlarmsTableViewController::skipPressed);
  connect(ui_->pauseButton, &QAbstractButton::clicked, this, &AlarmsTableViewController::pausePressed);
  connect(ui_->resumeButton, &QAbstractButton::clicked, this, &AlarmsTableViewController::resumePressed);
  display();
}

AlarmsTableViewController::~AlarmsTableViewController() = default;

void AlarmsTableViewController::viewDidLoad() {
  context_.fetchUser(this, [this](std::shared_ptr<store::StoredObject> record) {
    user = std::move(record);
    recordDidLoad();
  });
}

void AlarmsTableViewController::recordDidLoad() { display(); }

Date AlarmsTableViewController::now() const {
  return context_.clock
             ? context_.clock->now()
             : Date(std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()));
}

void AlarmsTableViewController::display() {
  plan_ = record::readWeekPlan(user.get());
  for (int row = 0; row < kRowCount; ++row) displayNight(row);
  displayPlanControls();
}

void AlarmsTableViewController::displayNight(int row) {
  const record::PlanNight& night = plan_.nights[static_cast<std::size_t>(row)];
  // The labels are named the other way round from what they show: "...Wake" shows the bedtime.
  QLabel* bed = rowLabel(row, "Wake");
  QLabel* wake = rowLabel(row, "Bed");
  QLabel* hours = rowLabel(row, "Hours");
  // Without a record the times stay empty; with one, a half that cannot be read shows "--:--".
  showValue(bed, user ? alarmtext::alarmLabelText(night.alarm, alarmtext::Half::Bed) : QString());
  showValue(wake, user ? alarmtext::alarmLabelText(night.alarm, alarmtext::Half::Wake) : QString());
  showValue(hours, night.times ? QString::number(record::plannedSleepHours(*night.times)) : QString());
  rowLabel(row, "HoursUnit")->setVisible(night.times.has_value());

  QAbstractButton* alarm = alarmButton(row);
  alarm->setChecked(night.on);
  showImage(alarm, night.on ? kAlarmOnImage : kAlarmOffImage);
  // Nothing to store the switch in without a record.
  alarm->setEnabled(user != nullptr);

  // A row read as one item says its times and hours, so a screen reader moving through the list
  // hears each night without entering it.
  QStringList parts;
  if (!bed->text().isEmpty()) parts << tr("bedtime %1").arg(bed->text());
  if (!wake->text().isEmpty()) parts << tr("wake time %1").arg(wake->text());
  if (!hours->text().isEmpty()) parts << tr("%1 hrs").arg(hours->text());
  parts << (night.on ? tr("alarm on") : tr("alarm off"));
  nightRow(row)->setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

void AlarmsTableViewController::displayPlanControls() {
  const Date at = now();
  const std::optional<Date> skip = record::pendingSkip(plan_, at);
  // Skipping names the alarm it would skip in its description; a pending skip names it in its text.
  const std::optional<Date> next = skip ? std::nullopt : record::wakeToSkip(plan_, at);
  const QString skipText =
      skip ? tr("Don't skip the alarm of %1").arg(alarmtext::wakeText(*skip)) : tr("Skip the next alarm");
  ui_->skipButton->setText(skipText);
  ui_->skipButton->setAccessibleName(skipText);
  ui_->skipButton->setAccessibleDescription(
      skip ? QString() : (next ? tr("The alarm of %1").arg(alarmtext::wakeText(*next)) : tr("No alarm is on")));
  ui_->skipButton->setEnabled(user && (skip || next));

  const std::optional<Date> pause = record::activePause(plan_, at);
  const bool paused = pause.has_value();
  ui_->pauseCaption->setVisible(!paused);
  ui_->pauseDate->setVisible(!paused);
  ui_->pauseButton->setVisible(!paused);
  ui_->pauseLabel->setVisible(paused);
  ui_->resumeButton->setVisible(paused);
  showValue(ui_->pauseLabel,
            paused ? tr("Paused until %1").arg(alarmtext::dayText(record::lastPausedDay(*pause))) : QString());
  const QDate today = qDate(record::localDay(at));
  ui_->pauseDate->setMinimumDate(today);
  if (ui_->pauseDate->date() < today) ui_->pauseDate->setDate(today);
  ui_->pauseDate->setEnabled(user != nullptr);
  ui_->pauseButton->setEnabled(user != nullptr);
  ui_->resumeButton->setEnabled(user != nullptr);
}

QWidget* AlarmsTableViewController::nightRow(int row) const {
  QWidget* rows[kRowCount] = {ui_->sundayMondayRow,      ui_->mondayTuesdayRow,  ui_->tuesdayWednesdayRow,
                              ui_->wednesdayThursdayRow, ui_->thursdayFridayRow, ui_->fridaySaturdayRow,
                              ui_->saturdaySundayRow};
  return rows[row];
}

QLabel* AlarmsTableViewController::rowLabel(int row, const char* suffix) const {
  QWidget* r = nightRow(row);
  return r->findChild<QLabel*>(r->objectName().chopped(3) + QLatin1String(suffix));
}

QAbstractButton* AlarmsTableViewController::alarmButton(int row) const {
  QAbstractButton* buttons[kRowCount] = {
      ui_->sundayMondayOnOff,   ui_->mondayTuesdayOnOff,  ui_->tuesdayWednesdayOnOff, ui_->wednesdayThursdayOnOff,
      ui_->thursdayFridayOnOff, ui_->fridaySaturdayOnOff, ui_->saturdaySundayOnOff};
  return buttons[row];
}

QAbstractButton* AlarmsTableViewController::editButton(int row) const {
  QAbstractButton* buttons[kRowCount] = {ui_->sundayMondayEdit,      ui_->mondayTuesdayEdit,  ui_->tuesdayWednesdayEdit,
                                         ui_->wednesdayThursdayEdit, ui_->thursdayFridayEdit, ui_->fridaySaturdayEdit,
                                         ui_->saturdaySundayEdit};
  return buttons[row];
}

int AlarmsTableViewController::numberOfSectionsInTableView() const { return 1; }

int AlarmsTableViewController::numberOfRowsInSection(int) const { return kRowCount; }

bool AlarmsTableViewController::isAlarmOn(int row) const {
  return row >= 0 && row < kRowCount && plan_.nights[static_cast<std::size_t>(row)].on;
}

void AlarmsTableViewController::showImage(QAbstractButton* button, const char* name) {
  const QString imageName = QString::fromLatin1(name);
  button->setIcon(QIcon(platform::imageNamed(imageName)));
  button->setProperty(kImageNameProperty, imageName);
}

void AlarmsTableViewController::planWritten() {
  user->queueSave();
  context_.planChanged(record::readWeekPlan(user.get()));
}

void AlarmsTableViewController::switchNight(int night) {
  // A switch the record cannot take (its key stored as another type) goes back to what is stored.
  if (user && record::writeNightOn(*user, night, alarmButton(night)->isChecked())) planWritten();
  display();
}

void AlarmsTableViewController::skipPressed() {
  if (!user) return;
  const Date at = now();
  const std::optional<Date> skip = record::pendingSkip(plan_, at) ? std::nullopt : record::wakeToSkip(plan_, at);
  if (record::writeSkip(*user, skip)) planWritten();
  display();
}

void AlarmsTableViewController::pausePressed() {
  if (!user) return;
  const QDate last = ui_->pauseDate->date();
  if (record::writePause(*user, record::pauseEndOf({last.year(), last.month(), last.day()}))) planWritten();
  display();
  // The pause controls gave way to Resume: the keyboard goes there.
  if (ui_->resumeButton->isVisible()) ui_->resumeButton->setFocus();
}

void AlarmsTableViewController::resumePressed() {
  if (!user) return;
  if (record::writePause(*user, std::nullopt)) planWritten();
  display();
  if (ui_->pauseDate->isVisible()) ui_->pauseDate->setFocus();
}

void AlarmsTableViewController::editNight(int night) {
  // Every client of the record sees which night is being edited.
  if (user && record::writeEditedNight(*user, night)) user->queueSave();
  context_.editedNight = night;
  emit segueRequested(QString::fromLatin1(kEditSegue));
}

void AlarmsTableViewController::waitForSaves() {
  if (user) user->waitForSaves();
}

}  // namespace bedwise::screens
