/*
 * Builds a card that shows what the AlarmSituation reports about waking from sleep, the sound
 * device and start at login, and lets the person switch start at login. The constructor makes the
 * widgets and fills them through refresh, which runs again on the situation's changed signal and
 * after a toggle. The state shown is read from the situation each time, not kept here: a toggle
 * goes out to it, and the outcome comes back through refresh.
 */
#include "screens/settings/ThisComputerPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "screens/AccessibleText.h"
#include "screens/AlarmSituation.h"

namespace bedwise::screens {
namespace {

// Word wrap lets the long warning sentences fit the card's width.
QLabel* makeLabel(const QString& objectName, const QString& accessibleName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  label->setAccessibleName(accessibleName);
  return label;
}

}  // namespace

ThisComputerPanel::ThisComputerPanel(AlarmSituation* situation, QWidget* parent)
    : QFrame(parent), situation_(situation) {
  setObjectName(QStringLiteral("thisComputerCard"));
  setStyleSheet(
      QStringLiteral("#thisComputerCard { background-color: #13214a; border-radius: 14px; }"
                     "#thisComputerCaption { font-weight: 700; }"
                     "#thisComputerCard QLabel[warning=\"true\"] { color: #ffb86b; font-weight: 700; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 16);
  layout->setSpacing(8);
  auto* caption = new QLabel(tr("The alarm on this computer"), this);
  caption->setObjectName(QStringLiteral("thisComputerCaption"));
  layout->addWidget(caption);
  wake_ = makeLabel(QStringLiteral("wakeLabel"), tr("Wakes this computer from sleep"), this);
  sound_ = makeLabel(QStringLiteral("soundDeviceLabel"), tr("Alarm sound device"), this);
  login_ = makeLabel(QStringLiteral("loginLabel"), tr("Runs at login"), this);
  layout->addWidget(wake_);
  layout->addWidget(sound_);
  layout->addWidget(login_);
  ringWhenClosed_ = new QCheckBox(tr("Ring alarms when Bedwise is &closed"), this);
  ringWhenClosed_->setObjectName(QStringLiteral("ringWhenClosedSwitch"));
  // Set apart from the visible text, where the & marks C as the shortcut key.
  ringWhenClosed_->setAccessibleName(tr("Ring alarms when Bedwise is closed"));
  ringWhenClosed_->setMinimumHeight(40);
  layout->addWidget(ringWhenClosed_);
  status_ = makeLabel(QStringLiteral("thisComputerStatus"), tr("Start at login"), this);
  status_->hide();
  layout->addWidget(status_);
  // Connected before the first refresh, which may check the box: only the signal blocker there
  // keeps that from counting as the person's choice.
  connect(ringWhenClosed_, &QCheckBox::toggled, this, &ThisComputerPanel::ringWhenClosedToggled);
  if (situation_) connect(situation_, &AlarmSituation::changed, this, &ThisComputerPanel::refresh);
  setVisible(situation_ != nullptr);
  refresh();
}

void ThisComputerPanel::refresh() {
  // A QPointer is null both when no situation was given and once the situation is destroyed; the
  // labels then keep their last text.
  if (!situation_) return;
  switch (situation_->wakesFromSleep()) {
    case AlarmSituation::Wake::Unknown:
      //: Settings, while Bedwise asks the desktop whether it can wake the computer
      showValue(wake_, tr("Wakes this computer from sleep: checking…"));
      wake_->setProperty("warning", false);
      break;
    case AlarmSituation::Wake::Yes:
      showValue(wake_, tr("Wakes this computer from sleep: yes"));
      wake_->setProperty("warning", false);
      break;
    case AlarmSituation::Wake::No:
      showValue(wake_, tr("Wakes this computer from sleep: no. The alarm rings only while this computer is awake: "
                          "keep it awake or plugged in with the lid open."));
      wake_->setProperty("warning", true);
      break;
  }
  const QString device = situation_->soundDevice();
  if (device.isEmpty()) {
    showValue(sound_, tr("Sound: no sound device found. The alarm cannot be heard on this computer; connect "
                         "speakers or headphones before the night."));
  } else {
    //: %1 is the sound device, e.g. "Built-in Audio Analog Stereo"
    showValue(sound_, tr("Sound: %1").arg(device));
  }
  sound_->setProperty("warning", device.isEmpty());
  const bool atLogin = situation_->runsAtLogin();
  showValue(login_, atLogin ? tr("Runs at login: yes") : tr("Runs at login: no"));
  login_->setProperty("warning", false);
  // The style sheet's warning selector is matched when a widget is polished, so a changed property
  // shows its colour only after this round.
  for (QLabel* label : {wake_, sound_, login_}) {
    label->style()->unpolish(label);
    label->style()->polish(label);
  }
  // Without the blocker, a setChecked that changes the box would emit toggled and so call
  // setRunsAtLogin from a mere refresh.
  const QSignalBlocker quiet(ringWhenClosed_);
  ringWhenClosed_->setChecked(atLogin);
  ringWhenClosed_->setAccessibleDescription(atLogin ? tr("ON") : tr("OFF"));
}

void ThisComputerPanel::ringWhenClosedToggled(bool on) {
  if (!situation_) return;
  QString why;
  if (!situation_->setRunsAtLogin(on, &why)) {
    showValue(status_, on ? tr("Bedwise could not be set to start at login: %1").arg(why)
                          : tr("Bedwise could not be kept from starting at login: %1").arg(why));
    status_->show();
  } else {
    status_->hide();
  }
  // Puts the box back to the reported state after a failure: if switching on fails and runsAtLogin
  // is still false, the box is unchecked again, while the status text stays because refresh leaves
  // status_ alone.
  refresh();
}

}  // namespace bedwise::screens
