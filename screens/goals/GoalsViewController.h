#pragma once
// The goals screen: three fixed figures, each the title of a button over a ring image, and a log
// table that lists nothing yet. It touches no record.
#include <memory>

#include <QWidget>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"

namespace Ui {
class GoalsViewController;
}

namespace bedwise::screens {

class GoalsViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  explicit GoalsViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~GoalsViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;
  void computeAverages();

  const Ui::GoalsViewController& ui() const { return *ui_; }

 private:
  std::unique_ptr<Ui::GoalsViewController> ui_;
};

}  // namespace bedwise::screens
