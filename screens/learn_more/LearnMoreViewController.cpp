#include "screens/learn_more/LearnMoreViewController.h"

#include <cstdio>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

#include "platform/AnimatedImageView.h"
#include "ui_LearnMoreViewController.h"

#include "screens/AccessibleText.h"

namespace bedwise::screens {

namespace {
constexpr int kEntries = 17;
}

LearnMoreViewController::LearnMoreViewController(ScreenContext& context, QWidget* parent)
    : QWidget(parent), context_(context), ui_(std::make_unique<Ui::LearnMoreViewController>()) {
  ui_->setupUi(this);
  connect(ui_->percentSlider, &QSlider::valueChanged, this, &LearnMoreViewController::percentSliderPushed);
  connect(ui_->articleButton, &QAbstractButton::clicked, this, &LearnMoreViewController::goToArticle);
}

LearnMoreViewController::~LearnMoreViewController() = default;

void LearnMoreViewController::viewDidLoad() {
  // The layout starts the slider at 50; its picture is the one for 50, like its texts.
  ui_->bedImage->setImageName(QStringLiteral("graphic25.png"));
  ui_->bedImage->setAccessibleDescription(tr("Picture for %1 percent").arg(50));
}

QStringList LearnMoreViewController::makeSymptomArray() {
  QStringList list;
  for (int i = 0; i < kEntries; ++i) list << tr("Symptom %1").arg(i);
  return list;
}

QStringList LearnMoreViewController::makeExplanationArray() {
  QStringList list;
  for (int i = 0; i < kEntries; ++i) list << tr("Explanation %1").arg(i);
  return list;
}

void LearnMoreViewController::percentSliderPushed() { showPercentage(static_cast<float>(ui_->percentSlider->value())); }

void LearnMoreViewController::showPercentage(float sliderValue) {
  const int percent = static_cast<int>(sliderValue);
  const QStringList symptoms = makeSymptomArray();
  const QStringList explanations = makeExplanationArray();
  const int count = static_cast<int>(symptoms.size());
  const int index = static_cast<int>(percent * ((count - 1) / 100.0));
  // The logged count is the last index (16), not the number of entries.
  std::fprintf(stderr, "count = %i, percent = %d, index = %d\n", count - 1, percent, index);
  showValue(ui_->percentLabel, QString::asprintf("%d%%", percent));
  ui_->bedImage->setImageName(QString::asprintf("graphic%d.png", percent / 2));
  ui_->bedImage->setAccessibleDescription(tr("Picture for %1 percent").arg(percent));
  // The slider keeps the value within 0 to 100, so the index stays within the lists.
  if (index < 0 || index >= count) return;
  showValue(ui_->symptomLabel, symptoms[index]);
  showValue(ui_->symptomExplanation, explanations[index]);
}

void LearnMoreViewController::goToArticle() {
  const QUrl url(context_.articleAddress);
  // An address that cannot be opened is ignored, as the platform ignores one it cannot open.
  if (!url.isValid() || url.isEmpty() || !context_.openUrl) return;
  context_.openUrl(url);
}

}  // namespace bedwise::screens
