/*
 * Maps each ScreenKind to a widget, with build macros deciding whether the real screen or a
 * labelled placeholder is made. Callers hold plain QWidget pointers; the other functions recover
 * the concrete type with qobject_cast, and do nothing when given a placeholder. Building and
 * loading are separate steps: buildScreen() only constructs, and loadScreen() later runs
 * viewDidLoad(), so a caller can connect handlers or finish other work in between.
 */
#include "app/ScreenFactory.h"

#include <QLabel>
#include <QVBoxLayout>

#ifdef BEDWISE_HAVE_SCREEN_HOME
#include "screens/home/ViewController.h"
#endif
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
#include "screens/alarms/AlarmsEditViewController.h"
#include "screens/alarms/AlarmsTableViewController.h"
#endif
#ifdef BEDWISE_HAVE_SCREEN_SETTINGS
#include "screens/settings/SettingsViewController.h"
#endif
#ifdef BEDWISE_HAVE_SCREEN_GOALS
#include "screens/goals/GoalsViewController.h"
#endif
#ifdef BEDWISE_HAVE_SCREEN_LEARN_MORE
#include "screens/learn_more/LearnMoreViewController.h"
#endif
#ifdef BEDWISE_HAVE_SCREEN_HISTORY
#include "screens/history/HistoryViewController.h"
#endif

namespace bedwise::app {
namespace {

// The label belongs to the returned widget, which belongs to the parent; with a null parent the
// caller has to own it.
QWidget* placeholder(const QString& name, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* layout = new QVBoxLayout(w);
  auto* label = new QLabel(QStringLiteral("%1 is not part of this build.").arg(name), w);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  return w;
}

// Needs a screen with a (ScreenContext&, QWidget*) constructor. The true marks a real screen,
// where placeholders carry false; viewDidLoad() has not run yet.
template <typename Screen>
BuiltScreen make(screens::ScreenContext& context, QWidget* parent) {
  return {new Screen(context, parent), true};
}

template <typename Screen>
void load(QWidget* w) {
  // The cast gives null for a null pointer or another type, so a placeholder passes through
  // untouched.
  if (auto* s = qobject_cast<Screen*>(w)) s->viewDidLoad();
}

}  // namespace

BuiltScreen buildScreen(ScreenKind kind, screens::ScreenContext& context, QWidget* parent) {
  // In a build without any screens nothing below uses the context; this alias keeps that build
  // free of unused warnings.
  [[maybe_unused]] auto& c = context;
  switch (kind) {
    case ScreenKind::Home:
#ifdef BEDWISE_HAVE_SCREEN_HOME
      return make<screens::ViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The home screen"), parent), false};
#endif
    // The table and the night editor share one macro, so a build has both or neither.
    case ScreenKind::WeekTable:
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
      return make<screens::AlarmsTableViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The week table"), parent), false};
#endif
    case ScreenKind::WeekEditor:
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
      return make<screens::AlarmsEditViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The night editor"), parent), false};
#endif
    case ScreenKind::Goals:
#ifdef BEDWISE_HAVE_SCREEN_GOALS
      return make<screens::GoalsViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The goals screen"), parent), false};
#endif
    case ScreenKind::LearnMore:
#ifdef BEDWISE_HAVE_SCREEN_LEARN_MORE
      return make<screens::LearnMoreViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The learn-more screen"), parent), false};
#endif
    case ScreenKind::Settings:
#ifdef BEDWISE_HAVE_SCREEN_SETTINGS
      return make<screens::SettingsViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The settings screen"), parent), false};
#endif
    case ScreenKind::History:
#ifdef BEDWISE_HAVE_SCREEN_HISTORY
      return make<screens::HistoryViewController>(c, parent);
#else
      return {placeholder(QStringLiteral("The history screen"), parent), false};
#endif
  }
  // Reached only by a value outside the listed kinds. With no default label above, compilers that
  // check enum switches can point out a newly added kind that has no case.
  return {placeholder(QString(), parent), false};
}

// The kind must be the one the screen was built with: a mismatch fails the cast in load() and
// silently leaves the screen unloaded.
void loadScreen(ScreenKind kind, [[maybe_unused]] QWidget* screen) {
  switch (kind) {
#ifdef BEDWISE_HAVE_SCREEN_HOME
    case ScreenKind::Home: load<screens::ViewController>(screen); break;
#endif
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
    case ScreenKind::WeekTable: load<screens::AlarmsTableViewController>(screen); break;
    case ScreenKind::WeekEditor: load<screens::AlarmsEditViewController>(screen); break;
#endif
#ifdef BEDWISE_HAVE_SCREEN_GOALS
    case ScreenKind::Goals: load<screens::GoalsViewController>(screen); break;
#endif
#ifdef BEDWISE_HAVE_SCREEN_LEARN_MORE
    case ScreenKind::LearnMore: load<screens::LearnMoreViewController>(screen); break;
#endif
#ifdef BEDWISE_HAVE_SCREEN_SETTINGS
    case ScreenKind::Settings: load<screens::SettingsViewController>(screen); break;
#endif
#ifdef BEDWISE_HAVE_SCREEN_HISTORY
    case ScreenKind::History: load<screens::HistoryViewController>(screen); break;
#endif
    // Takes the kinds whose case was compiled out, for which buildScreen() returned a placeholder
    // with nothing to load.
    default: break;
  }
}

// The receiver is the connection's context, so the handler is dropped when either the table or the
// receiver is destroyed. The connection belongs to this one table; a table made later needs its
// own call.
void onSegueRequested([[maybe_unused]] QWidget* weekTable, [[maybe_unused]] QObject* receiver,
                      [[maybe_unused]] std::function<void(const QString&)> handler) {
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
  if (auto* table = qobject_cast<screens::AlarmsTableViewController*>(weekTable))
    QObject::connect(table, &screens::AlarmsTableViewController::segueRequested, receiver, std::move(handler));
#endif
}

// Tied to the lifetimes of editor and receiver in the same way, and likewise needed for each new
// editor. With a placeholder nothing is connected, so the handler never runs.
void onBackRequested([[maybe_unused]] QWidget* weekEditor, [[maybe_unused]] QObject* receiver,
                     [[maybe_unused]] std::function<void()> handler) {
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
  if (auto* editor = qobject_cast<screens::AlarmsEditViewController*>(weekEditor))
    QObject::connect(editor, &screens::AlarmsEditViewController::backRequested, receiver, std::move(handler));
#endif
}

// True means only that the editor was asked to go back, not that it has been left. False means
// nobody was asked, because the widget is null, a placeholder or some other screen, and the caller
// must handle leaving itself.
bool requestBack([[maybe_unused]] QWidget* weekEditor) {
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
  if (auto* editor = qobject_cast<screens::AlarmsEditViewController*>(weekEditor)) {
    editor->goBack();
    return true;
  }
#endif
  return false;
}

// Both types are tried because the week page can hold either the table or the editor. For null or
// a placeholder it returns at once.
void waitForScreenSaves([[maybe_unused]] QWidget* weekScreen) {
#ifdef BEDWISE_HAVE_SCREEN_ALARMS
  if (auto* editor = qobject_cast<screens::AlarmsEditViewController*>(weekScreen)) editor->waitForSaves();
  if (auto* table = qobject_cast<screens::AlarmsTableViewController*>(weekScreen)) table->waitForSaves();
#endif
}

}  // namespace bedwise::app
