/*
 * Shows the record's nights as a chart and as a table, lets the selected one be corrected, and
 * exports or replaces the record through files. viewDidLoad fetches the record, displayHistory
 * keeps it, and refresh rebuilds view_, from which chart, table, labels and editors are filled; a
 * new range, a correction, an undo and an import all end in refresh. The chart holds the
 * selection: the table passes its current row there, and nightSelected leads to showNight. File
 * work runs in the background, one operation at a time under busy_, and its result is shown back
 * on the UI thread.
 */
#include "screens/history/HistoryViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>

#include "platform/Alert.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/ClockText.h"
#include "record/BackupFiles.h"
#include "screens/AccessibleText.h"
#include "screens/MessageText.h"
#include "screens/history/HistoryChart.h"
#include "screens/history/HistoryTexts.h"
#include "store/RecordStore.h"
#include "ui_HistoryViewController.h"

namespace bedwise::screens {
namespace {

// Headers in the order of the cells from HistoryTexts::row; the length of this array is also the
// table's column count. Only marked here, they are translated in the constructor.
const char* const kTableColumns[] = {QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Night"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Bedtime"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Wake time"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Hours"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Counted"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Debt"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "What happened")};

// What the background half of a file operation hands to its UI half. The message travels unworded,
// so the worker needs no translation.
struct Outcome {
  bool ok = false;
  record::Message said;
  std::shared_ptr<store::StoredObject> record;  // after an import: the record as now stored
};

// Both directions go through milliseconds since the epoch. The QDateTime is in local time, so the
// editors show the person's own zone while the instant stays the same.
QDateTime toQt(Date d) { return QDateTime::fromMSecsSinceEpoch(millisOf(d)); }
Date fromQt(const QDateTime& t) { return dateFromMillis(t.toMSecsSinceEpoch()); }

}  // namespace

HistoryViewController::HistoryViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::HistoryViewController>()) {
  ui_->setupUi(this);
  // The correction's times on the person's clock, after the day.
  for (QDateTimeEdit* edit : {ui_->bedEdit, ui_->wakeEdit})
    edit->setDisplayFormat(QStringLiteral("ddd d MMM ") + platform::clocktext::timeFormat(edit->locale()));
  QTableWidget* table = ui_->historyTable;
  table->setColumnCount(static_cast<int>(std::size(kTableColumns)));
  QStringList headers;
  for (const char* h : kTableColumns) headers << tr(h);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  // Chart and table are both kept filled by refresh, so these buttons only choose which of the two
  // is in view.
  connect(ui_->chartButton, &QPushButton::clicked, this, [this] { ui_->views->setCurrentWidget(ui_->chartView); });
  connect(ui_->tableButton, &QPushButton::clicked, this, [this] { ui_->views->setCurrentWidget(ui_->historyTable); });
  connect(ui_->chartView, &history::HistoryChartView::nightSelected, this, &HistoryViewController::showNight);
  // Row and night share one index, as fillTable puts night i in row i. A row of -1 means the table
  // has no current cell, and the chart's selection is then left alone.
  connect(table, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) ui_->chartView->selectNight(row);
  });
  // Toggled, not clicked: assistive technology toggles a checkable control without a click.
  for (const auto& [button, range] : {std::pair{ui_->twoWeeksButton, record::HistoryRange::TwoWeeks},
                                      {ui_->threeMonthsButton, record::HistoryRange::ThreeMonths},
                                      {ui_->yearButton, record::HistoryRange::Year}})
    connect(button, &QPushButton::toggled, this, [this, range = range](bool on) {
      // Changing the range also toggles the old button off, which is ignored here. The comparison
      // with range_ stops the setChecked in setRange from starting a second refresh.
      if (on && range != range_) setRange(range);
    });
  connect(ui_->saveTimesButton, &QPushButton::clicked, this, &HistoryViewController::saveCorrection);
  // toggled fires for changes made by code too. Without the signal blocker in showCorrection,
  // merely selecting a night could write its mark and replace the undo snapshot.
  connect(ui_->notSleptCheck, &QCheckBox::toggled, this, &HistoryViewController::setNotSlept);
  connect(ui_->undoButton, &QPushButton::clicked, this, &HistoryViewController::undoCorrection);
  connect(ui_->exportButton, &QPushButton::clicked, this, &HistoryViewController::exportButtonPushed);
  connect(ui_->csvButton, &QPushButton::clicked, this, &HistoryViewController::csvButtonPushed);
  connect(ui_->importButton, &QPushButton::clicked, this, &HistoryViewController::importButtonPushed);
}

// Defined here because the header only forward-declares Ui::HistoryViewController, and unique_ptr
// needs the complete type to delete it.
HistoryViewController::~HistoryViewController() = default;

// Until the callback runs, record_ is null and view_ has no nights, and corrections return without
// doing anything.
void HistoryViewController::viewDidLoad() {
  context_.fetchUser(this, [this](const std::shared_ptr<store::StoredObject>& record) { displayHistory(record); });
}

// The context's clock comes first, so a clock put there sets the time for the whole screen; the
// system clock, cut to milliseconds, is the fallback.
Date HistoryViewController::now() const {
  return context_.clock ? context_.clock->now()
                        : std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// Accepts a null record, which refresh reports as unreadable. The undo snapshot is dropped because
// it belongs to the record shown before, and restoring it would write old data into the new one.
void HistoryViewController::displayHistory(std::shared_ptr<store::StoredObject> record) {
  record_ = std::move(record);
  undo_.reset();
  ui_->undoButton->setEnabled(false);
  refresh();
}

void HistoryViewController::setRange(record::HistoryRange range) {
  // Set before the button is checked: the toggled handler compares with range_ and must already
  // find the new value.
  range_ = range;
  QPushButton* button = range == record::HistoryRange::TwoWeeks      ? ui_->twoWeeksButton
                        : range == record::HistoryRange::ThreeMonths ? ui_->threeMonthsButton
                                                                     : ui_->yearButton;
  button->setChecked(true);
  refresh();
}

void HistoryViewController::refresh() {
  // Selection and length are read before view_ is replaced, as they decide what is selected
  // afterwards. Going from 14 nights to 90 selects index 89; a correction leaves the length at 14
  // and keeps, say, index 5. On the first load the length before is 0, so the newest night is
  // chosen.
  const int selected = ui_->chartView->selectedNight();
  const int countBefore = static_cast<int>(view_.nights.size());
  view_ = record::historyView(record_.get(), range_, now());
  ui_->chartView->setNights(view_.nights, record::wantedHoursOf(record_.get()));
  ui_->chartView->setAccessibleName(history::HistoryTexts::chartName(range_));
  ui_->historyTable->setAccessibleName(history::HistoryTexts::tableName(range_));
  // The same night stays selected when the view is the same length (a correction); a new range
  // starts at its newest night.
  if (static_cast<int>(view_.nights.size()) != countBefore && !view_.nights.empty())
    ui_->chartView->selectNight(static_cast<int>(view_.nights.size()) - 1);
  else if (selected >= 0)
    ui_->chartView->selectNight(selected);
  // Comes after the chart's selection is settled, because fillTable takes its current row from the
  // chart.
  fillTable();
  // A night counts as something to show if it has a time or any status but Missing. When none
  // does, the debt stays blank and the label points to the set-up instead.
  const bool anyDate = std::any_of(view_.nights.begin(), view_.nights.end(), [](const record::Night& n) {
    return n.bedtime || n.waketime || n.status != record::NightStatus::Missing;
  });
  showValue(ui_->debtLabel, record_ && anyDate ? history::HistoryTexts::debt(view_) : QString());
  if (!record_) {
    showValue(ui_->nightLabel, tr("The record could not be read."));
  } else if (!anyDate) {
    showValue(ui_->nightLabel, tr("No nights yet: they appear once the set-up on the Home screen is done."));
  } else {
    showNight(ui_->chartView->selectedNight());
  }
  // Settles the editors last, whatever selecting a night has done to them on the way: -1 switches
  // them off when there is no record or nothing to show.
  showCorrection(record_ && anyDate ? ui_->chartView->selectedNight() : -1);
}

// Signals are blocked for the whole fill. Resizing and setCurrentCell would otherwise report
// current cells through currentCellChanged and move the chart's selection while the rows are still
// being written.
void HistoryViewController::fillTable() {
  QTableWidget* table = ui_->historyTable;
  const QSignalBlocker quiet(table);
  table->setRowCount(static_cast<int>(view_.nights.size()));
  for (std::size_t i = 0; i < view_.nights.size(); ++i) {
    const QStringList cells = history::HistoryTexts::row(view_.nights[i]);
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      // The table takes ownership in setItem and deletes the item that was in the cell, so a
      // refill needs no clean-up.
      auto* item = new QTableWidgetItem(cells[c]);
      table->setItem(static_cast<int>(i), c, item);
    }
  }
  const int selected = ui_->chartView->selectedNight();
  if (selected >= 0) table->setCurrentCell(selected, 0);
}

// Called by the chart's signal and by refresh. An index outside the view, such as -1 for no
// selection, shows the hint and disables the editors.
void HistoryViewController::showNight(int index) {
  if (index < 0 || index >= static_cast<int>(view_.nights.size())) {
    showValue(ui_->nightLabel, tr("Tap a night to see its times."));
    showCorrection(-1);
    return;
  }
  const QString summary = history::HistoryTexts::summary(view_.nights[static_cast<std::size_t>(index)]);
  showValue(ui_->nightLabel, summary);
  // The chart is a drawing, so the sentence is also set as its description for assistive
  // technology.
  ui_->chartView->setAccessibleDescription(summary);
  // Moves only to a different row. This ends the exchange of signals between table and chart, and
  // a person moving sideways along a row is not thrown back to the first column.
  if (ui_->historyTable->currentRow() != index) ui_->historyTable->setCurrentCell(index, 0);
  showCorrection(index);
}

// Corrections name a night by its evening, as an index means another night once the range changes.
// Empty when nothing is selected or the night has no evening.
std::optional<record::Evening> HistoryViewController::selectedEvening() const {
  const int index = ui_->chartView->selectedNight();
  if (index < 0 || index >= static_cast<int>(view_.nights.size())) return std::nullopt;
  return view_.nights[static_cast<std::size_t>(index)].evening;
}

// Fills the editors from the night at index, or disables them when there is no record, no such
// night or no evening to file a correction under. Disabled editors keep their previous contents.
void HistoryViewController::showCorrection(int index) {
  const bool can = record_ && index >= 0 && index < static_cast<int>(view_.nights.size()) &&
                   view_.nights[static_cast<std::size_t>(index)].evening;
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui_->bedEdit, ui_->wakeEdit, ui_->saveTimesButton, ui_->notSleptCheck})
    w->setEnabled(can);
  if (!can) return;
  const record::Night& n = view_.nights[static_cast<std::size_t>(index)];
  // A night without times starts from the evening's usual hours: 23:00 to 07:00.
  const std::tm tm = *record::eveningOf(n);
  // std::tm counts years from 1900 and months from 0, QDate months from 1: tm_mon 11 becomes month
  // 12.
  const QDateTime evening(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(23, 0));
  // A placeholder's stand-in times are no night's times.
  const bool real = n.kind != record::NightKind::Placeholder;
  ui_->bedEdit->setDateTime(real && n.bedtime ? toQt(*n.bedtime) : evening);
  // Eight hours are 28800 seconds, which takes 23:00 to 07:00 on the following day when the clocks
  // do not change that night.
  ui_->wakeEdit->setDateTime(real && n.waketime ? toQt(*n.waketime) : evening.addSecs(8 * 3600));
  const QSignalBlocker quiet(ui_->notSleptCheck);  // showing the mark is not setting it
  ui_->notSleptCheck->setChecked(n.status == record::NightStatus::NotSlept);
}

// Called once the record has been changed, with the night as it was before. The new snapshot
// replaces the last one, so undo reaches back a single correction.
void HistoryViewController::corrected(record::NightSnapshot before) {
  undo_ = std::move(before);
  ui_->undoButton->setEnabled(true);
  record_->queueSave();  // returns at once; the save runs in the background
  refresh();
}

void HistoryViewController::saveCorrection() {
  const auto evening = selectedEvening();
  if (!record_ || !evening) return;
  // The snapshot has to come before correctNight, which changes the record in place; taken later,
  // it would hold the new times and undo nothing. The editors are read before corrected, whose
  // refresh fills them again.
  auto before = record::snapshotNight(record_.get(), *evening);
  record::correctNight(*record_, *evening, fromQt(ui_->bedEdit->dateTime()), fromQt(ui_->wakeEdit->dateTime()));
  corrected(std::move(before));
  showValue(ui_->statusLabel, tr("The night's times were corrected."));
}

void HistoryViewController::setNotSlept(bool notSlept) {
  const auto evening = selectedEvening();
  if (!record_ || !evening) return;
  auto before = record::snapshotNight(record_.get(), *evening);
  record::markNotSlept(*record_, *evening, notSlept);
  corrected(std::move(before));
  showValue(ui_->statusLabel, notSlept ? tr("The night is marked not slept.") : tr("The night is marked slept."));
}

// The night comes from the snapshot, not from the selection, so undo still reaches the corrected
// night after another one has been selected. The snapshot is used up, so there is no redo.
void HistoryViewController::undoCorrection() {
  if (!record_ || !undo_) return;
  record::restoreNight(*record_, *undo_);
  undo_.reset();
  ui_->undoButton->setEnabled(false);
  record_->queueSave();
  refresh();
  showValue(ui_->statusLabel, tr("The correction was undone."));
}

// Qt returns an empty path when it cannot determine the documents folder; the dialogs then start
// in the home folder.
QString HistoryViewController::defaultFolder() const {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QDir::homePath() : docs;
}

void HistoryViewController::exportButtonPushed() {
  // The ISO date puts the year first, so backups sorted by name are also sorted by day. An empty
  // path from the dialog means it was cancelled.
  const QString suggested =
      QDir(defaultFolder())
          .filePath(QStringLiteral("bedwise-backup-%1.json").arg(QDate::currentDate().toString(Qt::ISODate)));
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export backup"), suggested, tr("Bedwise backups (*.json)"));
  if (!path.isEmpty()) exportRecord(path);
}

void HistoryViewController::csvButtonPushed() {
  const QString suggested =
      QDir(defaultFolder())
          .filePath(QStringLiteral("bedwise-history-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export history as CSV"), suggested, tr("CSV files (*.csv)"));
  if (!path.isEmpty()) exportHistoryCsv(path);
}

void HistoryViewController::importButtonPushed() {
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Import backup"), defaultFolder(), tr("Bedwise backups (*.json)"));
  if (path.isEmpty()) return;
  // Made on the heap and deleted when it closes. The import hangs on the accepted signal and holds
  // its own copy of the path, so it does not depend on this function still running.
  auto* box = new QMessageBox(QMessageBox::Question, tr("Import backup"),
                              tr("Replace the whole record with this backup?\n\n%1\n\nThe record as it is "
                                 "now is kept in a backup file first, so this can be undone.")
                                  .arg(path),
                              QMessageBox::Yes | QMessageBox::Cancel, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Changes only the wording; the button keeps its Yes role, which is what makes the box end as
  // accepted.
  box->button(QMessageBox::Yes)->setText(tr("Import"));
  connect(box, &QMessageBox::accepted, this, [this, path] { importBackup(path); });
  platform::openFitted(box);
}

void HistoryViewController::exportRecord(const QString& path) {
  // The worker gets the store pointer and copies of the strings, never this or a widget. A null
  // store is not dereferenced, as runFileOperation returns before running the work.
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  runFileOperation(
      [store, className, p = path.toStdString()] { return record::exportRecordFile(*store, className, p); }, false);
}

void HistoryViewController::exportHistoryCsv(const QString& path) {
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  // The capture calls now() while the lambda is made, on the calling thread, so the worker does
  // not touch the context's clock.
  runFileOperation([store, className, p = path.toStdString(),
                    at = now()] { return record::exportHistoryCsvFile(*store, className, p, at); },
                   false);
}

void HistoryViewController::importBackup(const QString& path) {
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  // The record is saved under "backups" in the context's data directory, or in the platform's
  // application data folder when none is set.
  QString folder = context_.dataDirectory;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const std::string backups = QDir(folder).filePath(QStringLiteral("backups")).toStdString();
  runFileOperation([store, className, p = path.toStdString(), backups,
                    at = now()] { return record::importRecordFile(*store, className, p, backups, at); },
                   true);
}

void HistoryViewController::bringIntoSight(QWidget* widget) {
  // The screen scrolls in the window: the outcome of a backup or an import is scrolled to, not left
  // below the tab bar.
  for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
    // The nearest scroll area above the widget does the scrolling, with 16 pixels to spare
    // vertically and none sideways. Without such a parent nothing happens.
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(widget, 0, 16);
      return;
    }
  }
}

// Runs work off the UI thread and reports its outcome. A call while another operation is under
// way, or without a store, returns at once and emits no signal. busy_ is set here and cleared in
// the result callback.
void HistoryViewController::runFileOperation(std::function<record::FileOutcome()> work, bool replacesRecord) {
  if (busy_ || !context_.store) return;
  busy_ = true;
  for (QPushButton* b : {ui_->exportButton, ui_->csvButton, ui_->importButton}) b->setEnabled(false);
  showValue(ui_->statusLabel, tr("Working…"));
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  platform::runInBackground(
      this,
      [work = std::move(work), replacesRecord, store, className] {
        record::FileOutcome done = work();
        Outcome outcome;
        outcome.ok = done.ok;
        outcome.said = std::move(done.said);
        // Read again whether or not the import succeeded, so the screen shows what the store now
        // holds.
        if (replacesRecord) outcome.record = store->fetchFirstRecord(className);
        return outcome;
      },
      [this, replacesRecord](const Outcome& outcome) {
        busy_ = false;
        for (QPushButton* b : {ui_->exportButton, ui_->csvButton, ui_->importButton}) b->setEnabled(true);
        // Worded here, on the UI thread, in the language the screen shows.
        const QString message = screens::messageText(outcome.said);
        showValue(ui_->statusLabel, message);
        // If the store gave no record, the one on screen stays. displayHistory leaves the status
        // label alone, so the message set above survives the refresh.
        if (replacesRecord && outcome.record) displayHistory(outcome.record);
        // Once the new text is laid out.
        QTimer::singleShot(0, this, [this] { bringIntoSight(ui_->statusLabel); });
        // Told only of a successful import, and after this screen has taken over the new record.
        if (replacesRecord && outcome.ok && context_.recordReplaced) context_.recordReplaced();
        emit fileOperationFinished(outcome.ok, message);
      });
}

}  // namespace bedwise::screens
