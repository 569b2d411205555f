// The tab bar's tabs, in its order: the screen table's tab rows, and the one place a tab is named.
// A row: BEDWISE_TAB(id, icon, name, description, Screen, lifetime)
//   id           the tab's enumerator (app::Tab, MainWindow::Tab)
//   icon         the tab's images "tab-ICON" and "tab-ICON-active", drawn at build time by
//                bedwise-artgen (resources/artgen/Art.cpp), which fails the build on an icon it has
//                no painter for
//   name         on the tab's button and, while its screen is up, in the status area (translated in
//                the context "MainWindow")
//   description  the tab's accessible description and tooltip (same context)
//   Screen       the class in screens:: of the tab's own screen
//   lifetime     when the window makes that screen (app::Lifetime)
// Each includer defines BEDWISE_TAB to take what it needs; so this file has no include guard.
// resources/CMakeLists.txt reads the ids and icons from here: keep each row's first two arguments
// as they are written.
// Adding a tab: a row here, its painter in resources/artgen/Art.cpp, its texts in German.

BEDWISE_TAB(Home, "home", QT_TRANSLATE_NOOP("MainWindow", "Home"),
            QT_TRANSLATE_NOOP("MainWindow", "Sleep debt, tonight's bedtime and wake time"), ViewController, Window)
BEDWISE_TAB(Week, "week", QT_TRANSLATE_NOOP("MainWindow", "Week"),
            QT_TRANSLATE_NOOP("MainWindow", "The bedtimes and wake times of each night of the week"),
            AlarmsTableViewController, Afresh)
BEDWISE_TAB(Goals, "goals", QT_TRANSLATE_NOOP("MainWindow", "Goals"), QT_TRANSLATE_NOOP("MainWindow", "Sleep goals"),
            GoalsViewController, Kept)
BEDWISE_TAB(Learn, "learn", QT_TRANSLATE_NOOP("MainWindow", "Learn"),
            QT_TRANSLATE_NOOP("MainWindow", "What too little sleep does"), LearnMoreViewController, Kept)
BEDWISE_TAB(Settings, "settings", QT_TRANSLATE_NOOP("MainWindow", "Settings"),
            QT_TRANSLATE_NOOP("MainWindow", "Auto sleep, bedtime alerts, snooze and wanted sleep"),
            SettingsViewController, Afresh)
BEDWISE_TAB(History, "history", QT_TRANSLATE_NOOP("MainWindow", "History"),
            QT_TRANSLATE_NOOP("MainWindow", "The last fourteen nights, and backups of the record"),
            HistoryViewController, Afresh)
