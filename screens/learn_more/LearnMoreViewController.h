#pragma once
// The learn-more screen: a percentage slider picks a picture, a symptom and its explanation; a
// button opens the article on why sleep matters. It touches no record.
#include <memory>

#include <QStringList>
#include <QWidget>

#include "screens/Screen.h"
#include "screens/ScreenContext.h"

namespace Ui {
class LearnMoreViewController;
}

namespace bedwise::screens {

class LearnMoreViewController : public QWidget, public Screen {
  Q_OBJECT

 public:
  explicit LearnMoreViewController(ScreenContext& context, QWidget* parent = nullptr);
  ~LearnMoreViewController() override;

  QWidget* widget() override { return this; }
  void viewDidLoad() override;

  const Ui::LearnMoreViewController& ui() const { return *ui_; }

  static QStringList makeSymptomArray();
  static QStringList makeExplanationArray();

  // What a change of the slider shows for a slider value (0 to 100, fractions allowed).
  void showPercentage(float sliderValue);

 public slots:
  void percentSliderPushed();
  void goToArticle();

 private:
  ScreenContext& context_;
  std::unique_ptr<Ui::LearnMoreViewController> ui_;
};

}  // namespace bedwise::screens
