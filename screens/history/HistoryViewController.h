#pragma once
// The history screen: the fourteen nights of the record as a chart (or, for a screen reader, as a
// table), the night in focus told in words, and backup and restore of the record through files.
// It reads the record when it loads and writes nothing itself; an import replaces the record.
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "record/BackupFiles.h"
#include "record/History.h"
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
  const std::vector<record::Night>& nights() const { return nights_; }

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
  void displayHistory(const store::StoredObject* record);
  void fillTable();
  void showNight(int index);
  void exportButtonPushed();
  void csvButtonPushed();
  void importButtonPushed();
  void runFileOperation(std::function<record::FileOutcome()> work, bool replacesRecord);
  QString defaultFolder() const;

  ScreenContext& context_;
  std::unique_ptr<Ui::HistoryViewController> ui_;
  std::vector<record::Night> nights_;
  bool busy_ = false;
};

}  // namespace bedwise::screens
