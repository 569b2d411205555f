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
  // The layout starts the slider at 50; its picture and texts are the ones for 50.
  ui_->bedImage->setImageName(QStringLiteral("graphic25.png"));
  ui_->bedImage->setAccessibleDescription(tr("Picture for %1 percent").arg(50));
  const int index = static_cast<int>(50 * ((kEntries - 1) / 100.0));
  showValue(ui_->symptomLabel, makeSymptomArray().at(index));
  showValue(ui_->symptomExplanation, makeExplanationArray().at(index));
  const QUrl article(context_.articleAddress);
  //: Under the article button: where it leads and the setting that changes it
  showValue(ui_->articleNote, tr("Opens %1 in your browser. Another page can be set as article-url in "
                                 "bedwise.conf or with --article-url.")
                                  .arg(article.host().isEmpty() ? context_.articleAddress : article.host()));
}

namespace {

// The article, band by band of the functioning percentage (100: no sleep owed). Each band says what
// that much sleep loss does to attention, mood and health, in plain words and no further.
struct Band {
  int lastEntry;  // the last of the seventeen entries (the slider's index) the band covers
  const char* symptom;
  const char* explanation;
};
constexpr Band kBands[] = {
    {2, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "Running on very little sleep"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "Attention slips often: you may miss what is in front of you and nod off without meaning "
                       "to, so driving is not safe. Mood is low or short-tempered. Several full nights of sleep "
                       "are what bring this back.")},
    {5, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "A lot of sleep owed"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "Concentration and memory are clearly weaker, reactions slower and mistakes more common. "
                       "Small things annoy you more. Kept up for weeks, short sleep also leaves the body less "
                       "able to fight off colds.")},
    {8, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "Tired"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "You get through the day, but focusing takes more effort and your attention drifts, "
                       "most of all in the afternoon. Your mood is less steady and you may feel hungrier.")},
    {11, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "A little short"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "Most things go as usual, but long or dull tasks feel harder and you may reach for "
                       "more coffee. A night or two of full sleep makes up the difference.")},
    {14, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "Nearly rested"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "Attention, mood and energy are close to their best. A steady bedtime keeps them there.")},
    {16, QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController", "Rested"),
     QT_TRANSLATE_NOOP("bedwise::screens::LearnMoreViewController",
                       "With the sleep you need, attention is sharp, your mood is even and your body gets the "
                       "rest it recovers in. Keep to your schedule.")},
};

template <typename Text>
QStringList byEntry(Text text) {
  QStringList list;
  for (int i = 0; i < kEntries; ++i) {
    for (const Band& b : kBands) {
      if (i > b.lastEntry) continue;
      list << text(b);
      break;
    }
  }
  return list;
}

}  // namespace

QStringList LearnMoreViewController::makeSymptomArray() {
  return byEntry([](const Band& b) { return tr(b.symptom); });
}

QStringList LearnMoreViewController::makeExplanationArray() {
  return byEntry([](const Band& b) { return tr(b.explanation); });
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
