#include "screens/goals/GoalsViewController.h"

#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidgetItem>

#include <chrono>

#include "platform/Clock.h"
#include "platform/ClockText.h"
#include "platform/TimeTexts.h"
#include "record/Goals.h"
#include "screens/AccessibleText.h"
#include "screens/goals/RingButton.h"
#include "ui_GoalsViewController.h"

namespace bedwise::screens {
namespace {

// "7 hrs 25 mins" on two lines, so it sits inside a ring; the whole hours alone when they are whole.
QString hoursAndMinutes(int minutes, bool signedFigure = false) {
  const int size = minutes < 0 ? -minutes : minutes;
  const QString sign =
      !signedFigure || minutes == 0 ? QString() : (minutes < 0 ? QStringLiteral("−") : QStringLiteral("+"));
  if (size % 60 == 0) return sign + platform::hoursText(size / 60);
  if (size < 60) return sign + platform::minutesText(size);
  return sign + platform::hoursText(size / 60) + QLatin1Char('\n') + platform::minutesText(size % 60);
}

QString dateOf(const record::Night& n) {
  const auto tm = record::eveningOf(n);
  if (!tm) return {};
  return QLocale().toString(QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday), QLocale::ShortFormat);
}

}  // namespace

GoalsViewController::GoalsViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::GoalsViewController>()) {
  ui_->setupUi(this);
  // The figures are shown on buttons that do nothing: read as text (Tab still reaches them, so a
  // screen reader speaks each figure in turn).
  for (QAbstractButton* figure :
       {static_cast<QAbstractButton*>(ui_->sleepDisplay), static_cast<QAbstractButton*>(ui_->streakDisplay),
        static_cast<QAbstractButton*>(ui_->debtDifferenceDisplay)})
    platform::setAccessibleRole(figure, QAccessible::StaticText);
  // The columns' titles over their figures, which start at the left.
  ui_->tableViewLog->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui_->sleepDisplay->setBackgroundImage(QStringLiteral("ring4"));
  ui_->streakDisplay->setBackgroundImage(QStringLiteral("ring5.png"));
  ui_->debtDifferenceDisplay->setBackgroundImage(QStringLiteral("ring5"));
}

GoalsViewController::~GoalsViewController() = default;

void GoalsViewController::viewDidLoad() { computeAverages(); }

void GoalsViewController::computeAverages() {
  context_.fetchUser(this, [this](const std::shared_ptr<store::StoredObject>& record) { recordDidLoad(record.get()); });
}

void GoalsViewController::recordDidLoad(const store::StoredObject* record) {
  const Date now = context_.clock
                       ? context_.clock->now()
                       : std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const record::HistoryView view = record::historyView(record, record::HistoryRange::ThreeMonths, now);
  const record::GoalFigures g = record::goalFigures(view.nights, record::wantedHoursOf(record));

  //: In place of a goal's figure while there are too few nights for it
  const QString none = tr("–");
  showValue(ui_->sleepDisplay, g.averageMinutes ? hoursAndMinutes(*g.averageMinutes) : none);
  showValue(ui_->streakDisplay, g.streak ? QString::number(*g.streak) : none);
  showValue(ui_->debtDifferenceDisplay, g.debtChangeMinutes ? hoursAndMinutes(*g.debtChangeMinutes, true) : none);
  // A figure not there yet is read out in words, not as a dash.
  for (RingButton* figure : {ui_->sleepDisplay, ui_->streakDisplay, ui_->debtDifferenceDisplay})
    if (figure->text() == none) figure->setAccessibleDescription(tr("Not enough nights yet"));
  ui_->sleepDisplay->raise();
  ui_->streakDisplay->raise();
  ui_->debtDifferenceDisplay->raise();

  QString note;
  if (!g.averageMinutes) {
    //: The goals before there are enough nights: %n is how many are needed
    note = tr("Not enough nights yet: your goals show once Bedwise has logged %n nights you slept.", nullptr,
              record::kGoalLeastNights);
  } else if (!g.debtChangeMinutes) {
    note = tr("The debt against the week before shows once both weeks have %n nights slept.", nullptr,
              record::kGoalLeastNights);
  }
  showValue(ui_->goalsNote, note);
  ui_->goalsNote->setVisible(!note.isEmpty());

  // The last fourteen nights slept, newest first.
  const std::vector<record::Night> slept = record::nightsSlept(view.nights);
  const std::size_t shown = std::min<std::size_t>(slept.size(), record::kGoalAverageNights);
  ui_->tableViewLog->setRowCount(static_cast<int>(shown));
  for (std::size_t i = 0; i < shown; ++i) {
    const record::Night& n = slept[slept.size() - 1 - i];
    const int row = static_cast<int>(i);
    ui_->tableViewLog->setItem(row, 0, new QTableWidgetItem(dateOf(n)));
    ui_->tableViewLog->setItem(
        row, 1, new QTableWidgetItem(n.bedtime ? platform::clocktext::timeOfDay(*n.bedtime) : QString()));
    ui_->tableViewLog->setItem(
        row, 2, new QTableWidgetItem(n.waketime ? platform::clocktext::timeOfDay(*n.waketime) : QString()));
  }
  ui_->tableViewLog->setVisible(shown > 0);
  ui_->logCaption->setText(shown > 0 ? tr("Sleep log") : tr("Sleep log: no nights slept yet"));
}

}  // namespace bedwise::screens
