#pragma once
// The goals screen: the person's own figures from their nights (record/Goals: average sleep,
// streak, the week's debt against the week before), each the title of a figure over a ring image,
// "not enough nights yet" while there are too few, and the log of their last nights slept. It reads
// the record and writes nothing.
#include <memory>

#include <QWidget>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"
#include "store/StoredObject.h"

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
  // The rest of the load, once the record (or none) has arrived.
  void recordDidLoad(const store::StoredObject* record);

  const Ui::GoalsViewController& ui() const { return *ui_; }

 private:
  ScreenContext& context_;
  std::unique_ptr<Ui::GoalsViewController> ui_;
};

}  // namespace bedwise::screens
