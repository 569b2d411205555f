/*
 * Builds one constant table of screens at compile time: first a row for each entry of Tabs.h, then
 * the rows of screens opened from a tab's screen. Tabs.h is included twice under different
 * definitions of BEDWISE_TAB, once for the name constants and once for the rows. Callers get a
 * view of the table and create a screen through its row's function pointer.
 */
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

// Gives every screen class the same plain function signature, so a row can hold it as a MakeScreen
// pointer. T needs a constructor taking the context and the parent.
template <typename T>
screens::Screen* make(screens::ScreenContext& context, QWidget* parent) {
  return new T(context, parent);
}

// Each tab's name by its id, for the rows of the screens a tab's screen opens.
#define BEDWISE_TAB(id, icon, name, ...) [[maybe_unused]] constexpr const char* id##Tab = name;
#include "app/window/Tabs.h"
#undef BEDWISE_TAB

// Macro parameters such as icon_ end in an underscore so that the preprocessor leaves the field
// names .icon, .description and .lifetime alone.
const ScreenRow kScreens[] = {
// The tabs' own screens, in the tab bar's order.
#define BEDWISE_TAB(id, icon_, name, description_, Screen, lifetime_) \
  {.tab = (name),                                                     \
   .title = (name),                                                   \
   .icon = (icon_),                                                   \
   .description = (description_),                                     \
   .make = make<screens::Screen>,                                     \
   .lifetime = Lifetime::lifetime_},
#include "app/window/Tabs.h"
#undef BEDWISE_TAB
    {.tab = WeekTab,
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
