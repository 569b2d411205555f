/*
 * Draws a spinning arc whose timer runs only between a show event and the next hide event.
 * setActive() changes just the flag, the accessible description and the visibility; the show and
 * hide events that follow start and stop the timer. Each tick advances angle_ and asks for a
 * repaint, and paintEvent() draws from that angle.
 */
#include "platform/ActivityIndicator.h"

#include <QPainter>
#include <QTimerEvent>

namespace bedwise::platform {

namespace {
constexpr int kFrameMillis = 80;  // about twelve turns of 30 degrees a second
constexpr int kStepDegrees = 30;
}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  setAccessibleName(tr("Network activity"));
  setAccessibleDescription(tr("idle"));
  setToolTip(tr("Network activity"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The status area keeps its place whether or not requests run, so nothing beside it jumps.
  QSizePolicy policy = sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
  QWidget::setVisible(false);
}

void ActivityIndicator::setActive(bool active) {
  active_ = active;
  setAccessibleDescription(active ? tr("busy") : tr("idle"));
  setVisible(active);
}

void ActivityIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A repeated show event must not start a second timer: the first one's id would be lost and
  // hideEvent() could not kill it.
  if (!timer_) timer_ = startTimer(kFrameMillis);
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (timer_) killTimer(timer_);
  timer_ = 0;
}

void ActivityIndicator::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_) return QWidget::timerEvent(event);
  // Wraps to stay below 360: 330 + 30 gives 0.
  angle_ = (angle_ + kStepDegrees) % 360;
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height());
  // The stroke is centred on the outline, so the box is inset to keep it inside: a side of 20
  // gives a pen of 2.5 and a box of 15.
  const qreal pen = std::max(2.0, side / 8.0);
  const QRectF box((width() - side) / 2.0 + pen, (height() - side) / 2.0 + pen, side - 2 * pen, side - 2 * pen);
  QColor track = palette().color(QPalette::WindowText);
  track.setAlphaF(0.2f);
  painter.setPen(QPen(track, pen));
  painter.drawEllipse(box);
  painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise; turn clockwise.
  painter.drawArc(box, -angle_ * 16, 100 * 16);
}

}  // namespace bedwise::platform
