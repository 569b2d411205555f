#include "screens/goals/GoalsViewController.h"

#include "screens/goals/RingButton.h"
#include "ui_GoalsViewController.h"

namespace bedwise::screens {

GoalsViewController::GoalsViewController(ScreenContext&, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::GoalsViewController>()) {
  ui_->setupUi(this);
}

GoalsViewController::~GoalsViewController() = default;

void GoalsViewController::viewDidLoad() { computeAverages(); }

void GoalsViewController::computeAverages() {
  const long sleepRing = 4;
  const long debtRing = 5;
  const long sleepHours = 8;
  const long streak = 7;
  const long debtDifference = 10;
  // The titles are the figures; assistive technology gets them as the buttons' descriptions, since
  // the names say which figure each is.
  // The streak names its ring with the extension and the debt difference without; both find the
  // same image.
  ui_->sleepDisplay->setBackgroundImage(QString::asprintf("ring%ld", sleepRing));
  ui_->sleepDisplay->setText(QString::asprintf("%ld hrs", sleepHours));
  ui_->sleepDisplay->setAccessibleDescription(ui_->sleepDisplay->text());
  ui_->sleepDisplay->raise();
  ui_->streakDisplay->setBackgroundImage(QStringLiteral("ring5.png"));
  ui_->streakDisplay->setText(QString::asprintf("%ld", streak));
  ui_->streakDisplay->setAccessibleDescription(ui_->streakDisplay->text());
  ui_->streakDisplay->raise();
  ui_->debtDifferenceDisplay->setBackgroundImage(QString::asprintf("ring%ld", debtRing));
  ui_->debtDifferenceDisplay->setText(QString::asprintf("%ld%%", debtDifference));
  ui_->debtDifferenceDisplay->setAccessibleDescription(ui_->debtDifferenceDisplay->text());
  ui_->debtDifferenceDisplay->raise();
}

}  // namespace bedwise::screens
