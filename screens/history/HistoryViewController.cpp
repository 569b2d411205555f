#include "screens/history/HistoryViewController.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <thread>

#include "platform/Clock.h"
#include "record/BackupFiles.h"
#include "screens/AccessibleText.h"
#include "screens/MessageText.h"
#include "screens/history/HistoryChart.h"
#include "screens/history/HistoryTexts.h"
#include "store/RecordStore.h"
#include "ui_HistoryViewController.h"

namespace bedwise::screens {
namespace {

const char* const kTableColumns[] = {QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Night"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Bedtime"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Wake time"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Hours"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Counted"),
                                     QT_TRANSLATE_NOOP("bedwise::screens::HistoryViewController", "Debt")};

struct Outcome {
  bool ok = false;
  record::Message said;
  std::shared_ptr<store::StoredObject> record;  // after an import: the record as now stored
};

}  // namespace

HistoryViewController::HistoryViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::HistoryViewController>()) {
  ui_->setupUi(this);
  QTableWidget* table = ui_->historyTable;
  table->setColumnCount(static_cast<int>(std::size(kTableColumns)));
  QStringList headers;
  for (const char* h : kTableColumns) headers << tr(h);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  connect(ui_->chartButton, &QPushButton::clicked, this, [this] { ui_->views->setCurrentWidget(ui_->chartView); });
  connect(ui_->tableButton, &QPushButton::clicked, this, [this] { ui_->views->setCurrentWidget(ui_->historyTable); });
  connect(ui_->chartView, &history::HistoryChartView::nightSelected, this, &HistoryViewController::showNight);
  connect(table, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) ui_->chartView->selectNight(row);
  });
  connect(ui_->exportButton, &QPushButton::clicked, this, &HistoryViewController::exportButtonPushed);
  connect(ui_->csvButton, &QPushButton::clicked, this, &HistoryViewController::csvButtonPushed);
  connect(ui_->importButton, &QPushButton::clicked, this, &HistoryViewController::importButtonPushed);
}

HistoryViewController::~HistoryViewController() = default;

void HistoryViewController::viewDidLoad() {
  context_.fetchUser(this,
                     [this](const std::shared_ptr<store::StoredObject>& record) { displayHistory(record.get()); });
}

void HistoryViewController::displayHistory(const store::StoredObject* record) {
  nights_ = record::readNights(record);
  ui_->chartView->setNights(nights_, record::wantedHoursOf(record));
  fillTable();
  const bool anyDate =
      std::any_of(nights_.begin(), nights_.end(), [](const record::Night& n) { return n.bedtime || n.waketime; });
  if (!record) {
    showValue(ui_->nightLabel, tr("The record could not be read."));
  } else if (!anyDate) {
    showValue(ui_->nightLabel, tr("No nights yet: they appear once the set-up on the Home screen is done."));
  } else {
    showNight(ui_->chartView->selectedNight());
  }
}

void HistoryViewController::fillTable() {
  QTableWidget* table = ui_->historyTable;
  table->setRowCount(static_cast<int>(nights_.size()));
  for (std::size_t i = 0; i < nights_.size(); ++i) {
    const QStringList cells = history::HistoryTexts::row(nights_[i]);
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      table->setItem(static_cast<int>(i), c, item);
    }
  }
}

void HistoryViewController::showNight(int index) {
  if (index < 0 || index >= static_cast<int>(nights_.size())) {
    showValue(ui_->nightLabel, tr("Tap a night to see its times."));
    return;
  }
  const QString summary = history::HistoryTexts::summary(nights_[static_cast<std::size_t>(index)]);
  showValue(ui_->nightLabel, summary);
  ui_->chartView->setAccessibleDescription(summary);
  if (ui_->historyTable->currentRow() != index) ui_->historyTable->setCurrentCell(index, 0);
}

QString HistoryViewController::defaultFolder() const {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QDir::homePath() : docs;
}

void HistoryViewController::exportButtonPushed() {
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
  auto* box = new QMessageBox(QMessageBox::Question, tr("Import backup"),
                              tr("Replace the whole record with this backup?\n\n%1\n\nThe record as it is "
                                 "now is kept in a backup file first, so this can be undone.")
                                  .arg(path),
                              QMessageBox::Yes | QMessageBox::Cancel, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->button(QMessageBox::Yes)->setText(tr("Import"));
  connect(box, &QMessageBox::accepted, this, [this, path] { importBackup(path); });
  box->open();
}

void HistoryViewController::exportRecord(const QString& path) {
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  runFileOperation(
      [store, className, p = path.toStdString()] { return record::exportRecordFile(*store, className, p); }, false);
}

void HistoryViewController::exportHistoryCsv(const QString& path) {
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  runFileOperation(
      [store, className, p = path.toStdString()] { return record::exportHistoryCsvFile(*store, className, p); }, false);
}

void HistoryViewController::importBackup(const QString& path) {
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  QString folder = context_.dataDirectory;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const std::string backups = QDir(folder).filePath(QStringLiteral("backups")).toStdString();
  const Date now = context_.clock
                       ? context_.clock->now()
                       : std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  runFileOperation([store, className, p = path.toStdString(), backups,
                    now] { return record::importRecordFile(*store, className, p, backups, now); },
                   true);
}

void HistoryViewController::runFileOperation(std::function<record::FileOutcome()> work, bool replacesRecord) {
  if (busy_ || !context_.store) return;
  busy_ = true;
  for (QPushButton* b : {ui_->exportButton, ui_->csvButton, ui_->importButton}) b->setEnabled(false);
  showValue(ui_->statusLabel, tr("Working…"));
  QPointer<HistoryViewController> self(this);
  store::RecordStore* store = context_.store;
  const std::string className = context_.getUnique();
  std::thread([self, work = std::move(work), replacesRecord, store, className] {
    auto outcome = std::make_shared<Outcome>();
    record::FileOutcome done = work();
    outcome->ok = done.ok;
    outcome->said = std::move(done.said);
    if (replacesRecord) outcome->record = store->fetchFirstRecord(className);
    QMetaObject::invokeMethod(
        qApp,
        [self, outcome, replacesRecord] {
          if (!self) return;
          self->busy_ = false;
          for (QPushButton* b : {self->ui_->exportButton, self->ui_->csvButton, self->ui_->importButton})
            b->setEnabled(true);
          // Worded here, on the UI thread, in the language the screen shows.
          const QString message = screens::messageText(outcome->said);
          showValue(self->ui_->statusLabel, message);
          if (replacesRecord && outcome->record) self->displayHistory(outcome->record.get());
          if (replacesRecord && outcome->ok && self->context_.recordReplaced) self->context_.recordReplaced();
          emit self->fileOperationFinished(outcome->ok, message);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace bedwise::screens
