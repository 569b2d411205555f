#pragma once
// The history screen: the nights of the record over two weeks, three months or a year as a chart
// (or, for a screen reader, as a table), the view's sleep debt, the night in focus told in words,
// a correction of that night (its times, not slept) with undo, and backup and restore of the record
// through files. Corrections go through record/SleepLog; an import replaces the record.
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "record/BackupFiles.h"
#include "record/Nights.h"
#include "record/SleepLog.h"
#include "screens/Screen.h"
#include "screens/ScreenContext.h"

namespace Ui {
class HistoryViewController;
}

namespace bedwise::screens {

class HistoryViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  explicit HistoryViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~HistoryViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;

  const Ui::HistoryViewController& ui() const { return *ui_; }
  const std::vector<record::Night>& nights() const { return view_.nights; }
  const record::HistoryView& view() const { return view_; }
  void setRange(record::HistoryRange range);

  // The selected night's correction, as its controls do it: the times in the two editors, the
  // not-slept mark, and undo of the last of them. Each is written and saved in the background.
  void saveCorrection();
  void setNotSlept(bool notSlept);
  void undoCorrection();

  // The file operations behind the buttons, once a file is chosen. Each runs off the UI thread and
  // ends with fileOperationFinished; the buttons are disabled meanwhile.
  void exportRecord(const QString& path);
  void exportHistoryCsv(const QString& path);
  // Without asking: the import button asks first.
  void importBackup(const QString& path);
  bool isBusy() const { return busy_; }

 signals:
  void fileOperationFinished(bool ok, const QString& message);

 private:
  // Scrolls the window's screen so that widget is in sight.
  void bringIntoSight(QWidget* widget);
  void displayHistory(std::shared_ptr<store::StoredObject> record);
  void refresh();
  void fillTable();
  void showNight(int index);
  void showCorrection(int index);
  std::optional<record::Evening> selectedEvening() const;
  void corrected(record::NightSnapshot before);
  Date now() const;
  void exportButtonPushed();
  void csvButtonPushed();
  void importButtonPushed();
  void runFileOperation(std::function<record::FileOutcome()> work, bool replacesRecord);
  QString defaultFolder() const;

  ScreenContext& context_;
  std::unique_ptr<Ui::HistoryViewController> ui_;
  std::shared_ptr<store::StoredObject> record_;
  record::HistoryRange range_ = record::HistoryRange::TwoWeeks;
  record::HistoryView view_;
  std::optional<record::NightSnapshot> undo_;
  bool busy_ = false;
};

}  // namespace bedwise::screens
