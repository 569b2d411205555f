#include "screens/alarms/AlarmsTableViewController.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>

#include "platform/Accessibility.h"
#include "platform/Images.h"
#include "record/SleepRecord.h"
#include "screens/alarms/AlarmText.h"
#include "store/RecordStore.h"
#include "ui_AlarmsTableViewController.h"

#include "screens/AccessibleText.h"

namespace bedwise::screens {

namespace {
constexpr int kRowCount = 7;
}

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
  // row's times, its alarm switch and the Edit button, and can operate them.
  platform::setAccessibleRole(ui_->nightsList, QAccessible::List);
  for (int row = 0; row < kRowCount; ++row) platform::setAccessibleRole(nightRow(row), QAccessible::ListItem);
  for (int row = 0; row < kRowCount; ++row) {
    // A switch: its press or toggle is a tap, so the night's flag and image follow.
    platform::setAccessibleRole(alarmButton(row), QAccessible::CheckBox);
    showImage(alarmButton(row), kAlarmOnImage);
    describeRow(row);
  }

  connect(ui_->sundayMondayOnOff, &QAbstractButton::clicked, this, &AlarmsTableViewController::sundayMondayOnOff);
  connect(ui_->mondayTuesdayOnOff, &QAbstractButton::clicked, this, &AlarmsTableViewController::mondayTuesdayOnOff);
  connect(ui_->tuesdayWednesdayOnOff, &QAbstractButton::clicked, this,
          &AlarmsTableViewController::tuesdayWednesdayOnOff);
  connect(ui_->wednesdayThursdayOnOff, &QAbstractButton::clicked, this,
          &AlarmsTableViewController::wednesdayThursdayOnOff);
  connect(ui_->thursdayFridayOnOff, &QAbstractButton::clicked, this, &AlarmsTableViewController::thursdayFridayOnOff);
  connect(ui_->fridaySaturdayOnOff, &QAbstractButton::clicked, this, &AlarmsTableViewController::fridaySaturdayOnOff);
  connect(ui_->saturdaySundayOnOff, &QAbstractButton::clicked, this, &AlarmsTableViewController::saturdaySundayOnOff);
  connect(ui_->sundayMondayEdit, &QAbstractButton::clicked, this, &AlarmsTableViewController::sundayMondayEdit);
}

AlarmsTableViewController::~AlarmsTableViewController() = default;

void AlarmsTableViewController::viewDidLoad() {
  sundayMonday = mondayTuesday = tuesdayWednesday = wednesdayThursday = true;
  thursdayFriday = fridaySaturday = saturdaySunday = true;
  context_.fetchUser(this, [this](std::shared_ptr<store::StoredObject> record) {
    user = std::move(record);
    recordDidLoad();
  });
}

void AlarmsTableViewController::recordDidLoad() {
  alarms = user ? user->readKey(record::key::alarms).asArray() : nullptr;
  displayFirstNight();
}

void AlarmsTableViewController::displayFirstNight() {
  // Without a record the two times stay empty; with one, a half that cannot be read shows "--:--".
  if (user) {
    const std::optional<std::string> entry = record::textAt(alarms, 0);
    showValue(ui_->sundayMondayWake, alarmtext::alarmLabelText(entry, alarmtext::Half::Bed));
    showValue(ui_->sundayMondayBed, alarmtext::alarmLabelText(entry, alarmtext::Half::Wake));
  } else {
    showValue(ui_->sundayMondayWake, QString());
    showValue(ui_->sundayMondayBed, QString());
  }
  // The hours shown are fixed, whatever the stored times.
  showValue(ui_->sundayMondayHours, QString::asprintf("%d", 8));
  describeRow(0);
}

QWidget* AlarmsTableViewController::nightRow(int row) const {
  QWidget* rows[kRowCount] = {ui_->sundayMondayRow,      ui_->mondayTuesdayRow,  ui_->tuesdayWednesdayRow,
                              ui_->wednesdayThursdayRow, ui_->thursdayFridayRow, ui_->fridaySaturdayRow,
                              ui_->saturdaySundayRow};
  return rows[row];
}

QAbstractButton* AlarmsTableViewController::alarmButton(int row) const {
  QAbstractButton* buttons[kRowCount] = {
      ui_->sundayMondayOnOff,   ui_->mondayTuesdayOnOff,  ui_->tuesdayWednesdayOnOff, ui_->wednesdayThursdayOnOff,
      ui_->thursdayFridayOnOff, ui_->fridaySaturdayOnOff, ui_->saturdaySundayOnOff};
  return buttons[row];
}

void AlarmsTableViewController::describeRow(int row) {
  // A row read as one item says its times (and for the first night its hours), so a screen
  // reader moving through the list hears each night without entering it.
  QWidget* r = nightRow(row);
  const auto bed = r->findChild<QLabel*>(r->objectName().chopped(3) + QStringLiteral("Wake"));
  const auto wake = r->findChild<QLabel*>(r->objectName().chopped(3) + QStringLiteral("Bed"));
  QStringList parts;
  if (bed && !bed->text().isEmpty()) parts << tr("bedtime %1").arg(bed->text());
  if (wake && !wake->text().isEmpty()) parts << tr("wake time %1").arg(wake->text());
  if (row == 0 && !ui_->sundayMondayHours->text().isEmpty()) parts << tr("%1 hrs").arg(ui_->sundayMondayHours->text());
  r->setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

int AlarmsTableViewController::numberOfSectionsInTableView() const { return 1; }

int AlarmsTableViewController::numberOfRowsInSection(int) const { return kRowCount; }

bool AlarmsTableViewController::isAlarmOn(int row) const {
  const bool flags[kRowCount] = {sundayMonday,   mondayTuesday,  tuesdayWednesday, wednesdayThursday,
                                 thursdayFriday, fridaySaturday, saturdaySunday};
  return row >= 0 && row < kRowCount && flags[row];
}

void AlarmsTableViewController::showImage(QAbstractButton* button, const char* name) {
  const QString imageName = QString::fromLatin1(name);
  button->setIcon(QIcon(platform::imageNamed(imageName)));
  button->setProperty(kImageNameProperty, imageName);
}

void AlarmsTableViewController::switchAlarm(bool& on, QAbstractButton* button) {
  if (on) {
    showImage(button, kAlarmOffImage);
    on = false;
  } else {
    showImage(button, kAlarmOnImage);
    on = true;
  }
  // The checked state is what assistive technology reports as on or off.
  button->setChecked(on);
}

void AlarmsTableViewController::sundayMondayOnOff() { switchAlarm(sundayMonday, ui_->sundayMondayOnOff); }
void AlarmsTableViewController::mondayTuesdayOnOff() { switchAlarm(mondayTuesday, ui_->mondayTuesdayOnOff); }
void AlarmsTableViewController::tuesdayWednesdayOnOff() { switchAlarm(tuesdayWednesday, ui_->tuesdayWednesdayOnOff); }
void AlarmsTableViewController::wednesdayThursdayOnOff() {
  switchAlarm(wednesdayThursday, ui_->wednesdayThursdayOnOff);
}
void AlarmsTableViewController::thursdayFridayOnOff() { switchAlarm(thursdayFriday, ui_->thursdayFridayOnOff); }
void AlarmsTableViewController::fridaySaturdayOnOff() { switchAlarm(fridaySaturday, ui_->fridaySaturdayOnOff); }
void AlarmsTableViewController::saturdaySundayOnOff() { switchAlarm(saturdaySunday, ui_->saturdaySundayOnOff); }

void AlarmsTableViewController::sundayMondayEdit() {
  // A key stored as another type cannot take a number: the service would refuse the save.
  if (user) {
    const store::Value current = user->readKey(record::key::alarmNo);
    if (current.isNull() || current.isNumber()) user->writeKey(record::key::alarmNo, store::Value(0));
  }
  saveChanges();
  emit segueRequested(QString::fromLatin1(kEditSegue));
}

void AlarmsTableViewController::saveChanges() {
  // The alarms read at load are not written back: the editor may have stored a newer entry 0 since,
  // and this screen never changes the array, so writing it could only lose the editor's times.
  if (user) user->queueSave();
}

void AlarmsTableViewController::waitForSaves() {
  if (user) user->waitForSaves();
}

}  // namespace bedwise::screens
