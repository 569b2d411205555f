#include "platform/SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/Accessibility.h"

namespace bedwise::platform {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
  installAccessibleFactory();
  group_->setExclusive(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Clicking the segment already selected changes nothing and, as on a phone, sends nothing.
  connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
    if (index == selected_) return;
    selected_ = index;
    emit segmentPushed(index);
  });
}

QStringList SegmentedControl::segments() const {
  QStringList titles;
  for (const auto* button : buttons_) titles << button->text();
  return titles;
}

void SegmentedControl::setSegments(const QStringList& titles) {
  for (auto* button : buttons_) {
    group_->removeButton(button);
    delete button;
  }
  buttons_.clear();
  for (int i = 0; i < titles.size(); ++i) {
    auto* button = new QPushButton(this);
    // Read as a radio button whose press picks the segment exactly as a tap does.
    setAccessibleRole(button, QAccessible::RadioButton);
    button->setText(titles[i]);
    button->setCheckable(true);
    button->setAutoExclusive(true);  // arrow keys move between segments; the exclusive group still rules
    button->setAccessibleName(titles[i]);
    button->setObjectName(QStringLiteral("segment%1").arg(i));
    // Lets a style sheet round the outer corners only.
    button->setProperty("segmentPosition", titles.size() == 1       ? "only"
                                           : i == 0                 ? "first"
                                           : i + 1 == titles.size() ? "last"
                                                                    : "middle");
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_->addButton(button, i);
    layout()->addWidget(button);
    buttons_ << button;
  }
  const int keep = selected_;
  selected_ = kNoSegment;
  setSelectedSegmentIndex(keep);
}

void SegmentedControl::setSegmentTitle(int index, const QString& title) {
  if (auto* button = segmentButton(index)) {
    button->setText(title);
    button->setAccessibleName(title);
  }
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  if (index < 0 || index >= buttons_.size()) index = kNoSegment;
  selected_ = index;
  if (index == kNoSegment) {
    // An exclusive group keeps one button checked; lift that rule for the moment it takes to clear.
    group_->setExclusive(false);
    for (auto* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  buttons_[index]->setChecked(true);
}

QPushButton* SegmentedControl::segmentButton(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

}  // namespace bedwise::platform
