#include "screens/goals/GoalsViewController.h"

#include "platform/TimeTexts.h"
#include "screens/AccessibleText.h"
#include "screens/goals/RingButton.h"
#include "ui_GoalsViewController.h"

namespace bedwise::screens {

GoalsViewController::GoalsViewController(ScreenContext&, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::GoalsViewController>()) {
  ui_->setupUi(this);
  // The figures are shown on buttons that do nothing: read as text (Tab still reaches them, so a
  // screen reader speaks each figure in turn).
  for (QAbstractButton* figure :
       {static_cast<QAbstractButton*>(ui_->sleepDisplay), static_cast<QAbstractButton*>(ui_->streakDisplay),
        static_cast<QAbstractButton*>(ui_->debtDifferenceDisplay)})
    platform::setAccessibleRole(figure, QAccessible::StaticText);
}

GoalsViewController::~GoalsViewController() = default;

void GoalsViewController::viewDidLoad() { computeAverages(); }

void GoalsViewController::computeAverages() {
  const long sleepRing = 4;
  const long debtRing = 5;
  const long sleepHours = 8;
  const long streak = 7;
  const long debtDifference = 10;
  // The titles are the figures; the names say which figure each is.
  // The streak names its ring with the extension and the debt difference without; both find the
  // same image.
  ui_->sleepDisplay->setBackgroundImage(QString::asprintf("ring%ld", sleepRing));
  showValue(ui_->sleepDisplay, platform::hoursText(static_cast<int>(sleepHours)));
  ui_->sleepDisplay->raise();
  ui_->streakDisplay->setBackgroundImage(QStringLiteral("ring5.png"));
  showValue(ui_->streakDisplay, QString::asprintf("%ld", streak));
  ui_->streakDisplay->raise();
  ui_->debtDifferenceDisplay->setBackgroundImage(QString::asprintf("ring%ld", debtRing));
  showValue(ui_->debtDifferenceDisplay, QString::asprintf("%ld%%", debtDifference));
  ui_->debtDifferenceDisplay->raise();
}

}  // namespace bedwise::screens
