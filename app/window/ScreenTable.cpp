#include "app/window/ScreenTable.h"

#include <QtGlobal>

#include "screens/alarms/AlarmsEditViewController.h"
#include "screens/alarms/AlarmsTableViewController.h"
#include "screens/goals/GoalsViewController.h"
#include "screens/history/HistoryViewController.h"
#include "screens/home/ViewController.h"
#include "screens/learn_more/LearnMoreViewController.h"
#include "screens/settings/SettingsViewController.h"

namespace bedwise::app {
namespace {

template <typename T>
screens::Screen* make(screens::ScreenContext& context, QWidget* parent) {
  return new T(context, parent);
}

const ScreenRow kScreens[] = {
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "Home"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "Home"),
     .icon = "home",
     .description = QT_TRANSLATE_NOOP("MainWindow", "Sleep debt, tonight's bedtime and wake time"),
     .make = make<screens::ViewController>,
     .lifetime = Lifetime::Window},
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "Week"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "Week"),
     .icon = "week",
     .description = QT_TRANSLATE_NOOP("MainWindow", "The bedtimes and wake times of each night of the week"),
     .make = make<screens::AlarmsTableViewController>,
     .lifetime = Lifetime::Afresh},
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "Goals"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "Goals"),
     .icon = "goals",
     .description = QT_TRANSLATE_NOOP("MainWindow", "Sleep goals"),
     .make = make<screens::GoalsViewController>,
     .lifetime = Lifetime::Kept},
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "Learn"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "Learn"),
     .icon = "learn",
     .description = QT_TRANSLATE_NOOP("MainWindow", "What too little sleep does"),
     .make = make<screens::LearnMoreViewController>,
     .lifetime = Lifetime::Kept},
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "Settings"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "Settings"),
     .icon = "settings",
     .description = QT_TRANSLATE_NOOP("MainWindow", "Auto sleep, bedtime alerts, snooze and wanted sleep"),
     .make = make<screens::SettingsViewController>,
     .lifetime = Lifetime::Afresh},
    {.tab = QT_TRANSLATE_NOOP("MainWindow", "History"),
     .title = QT_TRANSLATE_NOOP("MainWindow", "History"),
     .icon = "history",
     .description = QT_TRANSLATE_NOOP("MainWindow", "The last fourteen nights, and backups of the record"),
     .make = make<screens::HistoryViewController>,
     .lifetime = Lifetime::Afresh},
    {.tab = "Week",
     .title = QT_TRANSLATE_NOOP("MainWindow", "Edit night"),
     .icon = nullptr,
     .description = nullptr,
     .make = make<screens::AlarmsEditViewController>,
     .lifetime = Lifetime::Afresh,
     .openedBy = screens::AlarmsTableViewController::kEditSegue,
     .backText = QT_TRANSLATE_NOOP("MainWindow", "‹ Week"),
     .backName = QT_TRANSLATE_NOOP("MainWindow", "Back to the week table")},
};

}  // namespace

std::span<const ScreenRow> screenTable() { return kScreens; }

}  // namespace bedwise::app
