#include "platform/AnimatedImageView.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Accessibility.h"
#include "platform/Images.h"

namespace bedwise::platform {

namespace {
// A pass with no duration of its own plays thirty frames a second.
constexpr double kDefaultFrameSeconds = 1.0 / 30.0;
}  // namespace

AnimatedImageView::AnimatedImageView(QWidget* parent) : QLabel(parent) {
  installAccessibleFactory();
  setAlignment(Qt::AlignCenter);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

AnimatedImageView::~AnimatedImageView() {
  if (clock_ && timer_) clock_->cancel(timer_);
}

void AnimatedImageView::setClock(Clock* clock) {
  if (clock_ && timer_) clock_->cancel(timer_);
  timer_ = 0;
  clock_ = clock;
}

void AnimatedImageView::setImageName(const QString& name) {
  still_ = name;
  if (!isAnimating()) showImage(name);
}

void AnimatedImageView::setAnimationImageNames(const QStringList& names) {
  frames_ = names;
  if (isAnimating() && frames_.isEmpty()) stopAnimating();
}

void AnimatedImageView::setAnimationDuration(double secondsPerPass) {
  passSeconds_ = std::isfinite(secondsPerPass) ? std::max(0.0, secondsPerPass) : 0.0;
}

void AnimatedImageView::setAnimationRepeatCount(int count) { repeatCount_ = std::max(0, count); }

double AnimatedImageView::passMillis() const {
  const double seconds = passSeconds_ > 0 ? passSeconds_ : kDefaultFrameSeconds * frames_.size();
  return seconds * 1000.0;
}

// Frame k of the animation starts k × (pass / frames) after the start, counted from the start
// each time so that rounding to whole milliseconds never adds up over a long animation.
Date AnimatedImageView::frameStart(long long k) const {
  const double at = static_cast<double>(k) * passMillis() / frames_.size();
  return start_ + Millis{static_cast<Millis::rep>(std::llround(at))};
}

void AnimatedImageView::startAnimating() {
  if (!clock_ || frames_.isEmpty()) return;
  if (timer_) clock_->cancel(timer_);
  timer_ = 0;
  start_ = clock_->now();
  step_ = 0;
  showFrame();
  tellAnimationChanged();
}

void AnimatedImageView::showFrame() {
  const long long n = frames_.size();
  if (n > 0) passesDone_ = static_cast<int>(std::min<long long>(step_ / n, INT_MAX));
  if (n == 0 || (repeatCount_ > 0 && step_ >= repeatCount_ * n)) {
    stopAnimating();
    return;
  }
  frameIndex_ = static_cast<int>(step_ % n);
  showImage(frames_[frameIndex_]);
  const Millis wait = std::max(Millis{0}, frameStart(step_ + 1) - clock_->now());
  timer_ = clock_->callLater(wait, [this] {
    timer_ = 0;
    ++step_;
    showFrame();
  });
}

void AnimatedImageView::stopAnimating() {
  if (clock_ && timer_) clock_->cancel(timer_);
  timer_ = 0;
  showImage(still_);
  tellAnimationChanged();
}

void AnimatedImageView::tellAnimationChanged() {
  QAccessible::State changed;
  changed.animated = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

bool AnimatedImageView::isAnimating() const { return clock_ && timer_ && clock_->isActive(timer_); }

void AnimatedImageView::showImage(const QString& name) {
  shown_ = name;
  const QSize before = pixmap_.size();
  pixmap_ = name.isEmpty() ? QPixmap() : imageNamed(name);
  if (pixmap_.size() != before) updateGeometry();
  update();
}

QSize AnimatedImageView::sizeHint() const {
  if (pixmap_.isNull()) return QLabel::sizeHint();
  return pixmap_.deviceIndependentSize().toSize();
}

QSize AnimatedImageView::minimumSizeHint() const { return {16, 16}; }

void AnimatedImageView::paintEvent(QPaintEvent* event) {
  // The frame only: the picture is drawn here, scaled to fit, instead of QLabel's own drawing.
  QFrame::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call) clazy:exclude=skipped-base-method
  if (pixmap_.isNull()) return;
  // Fit the picture inside the view, keeping its proportions; never blow it up past its size.
  const QRect area = contentsRect();
  QSizeF size = pixmap_.deviceIndependentSize();
  if (size.width() > area.width() || size.height() > area.height()) size.scale(area.size(), Qt::KeepAspectRatio);
  const QRect target = QStyle::alignedRect(layoutDirection(), alignment(), size.toSize(), area);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, pixmap_);
}

}  // namespace bedwise::platform
