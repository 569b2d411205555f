#include "platform/Stepper.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "platform/Accessibility.h"

namespace bedwise::platform {

namespace {

// Snaps v onto the grid minimum + n × step when it is within rounding noise of a grid point, so a
// hundred steps of 0.1 land on 10.0 and not 9.99999999999998; values set off the grid stay put.
double snapToGrid(double v, double minimum, double step) {
  if (step <= 0) return v;
  const double n = (v - minimum) / step;
  const double nearest = std::round(n);
  if (std::abs(n - nearest) < 1e-7) return minimum + nearest * step;
  return v;
}

}  // namespace

Stepper::Stepper(QWidget* parent) : QWidget(parent), minus_(new QToolButton(this)), plus_(new QToolButton(this)) {
  installAccessibleFactory();
  auto* layout = new QHBoxLayout(this);
  // Room for the focus ring around the two buttons.
  layout->setContentsMargins(kFocusRing, kFocusRing, kFocusRing, kFocusRing);
  layout->setSpacing(0);
  for (auto* button : {minus_, plus_}) {
    // Holding a button steps on, as a phone stepper does.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);  // the stepper takes the keys; one tab stop, not three
    button->setMinimumSize(44, 32);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
  }
  minus_->setObjectName("decrement");
  plus_->setObjectName("increment");
  minus_->setText(QString(QChar(0x2212)));  // the minus sign, not a hyphen
  plus_->setText("+");
  setFocusPolicy(Qt::StrongFocus);
  connect(minus_, &QToolButton::clicked, this, [this] {
    setFocus(Qt::MouseFocusReason);
    stepDown();
  });
  connect(plus_, &QToolButton::clicked, this, [this] {
    setFocus(Qt::MouseFocusReason);
    stepUp();
  });
  refresh();
}

void Stepper::setValue(double v) {
  if (std::isnan(v)) return;
  const double clamped = std::clamp(v, minimum_, maximum_);
  if (clamped == value_) return;
  value_ = clamped;
  refresh();
}

void Stepper::setMinimum(double m) {
  if (std::isnan(m)) return;
  minimum_ = m;
  maximum_ = std::max(maximum_, m);
  value_ = std::clamp(value_, minimum_, maximum_);
  refresh();
}

void Stepper::setMaximum(double m) {
  if (std::isnan(m)) return;
  maximum_ = m;
  minimum_ = std::min(minimum_, m);
  value_ = std::clamp(value_, minimum_, maximum_);
  refresh();
}

void Stepper::setStepValue(double s) {
  if (!(s > 0) || std::isinf(s)) return;  // a step of 0, below 0 or NaN would never move
  step_ = s;
}

void Stepper::stepBy(int steps) {
  const double target = snapToGrid(value_ + steps * step_, minimum_, step_);
  const double next = std::clamp(target, minimum_, maximum_);
  if (next == value_) return;
  value_ = next;
  refresh();
  emit valuePushed(value_);
}

void Stepper::stepUp() { stepBy(1); }
void Stepper::stepDown() { stepBy(-1); }

void Stepper::setAccessibleName(const QString& name) {
  QWidget::setAccessibleName(name);
  nameButtons();
}

QString Stepper::valueText() const { return QString::number(value_, 'g', 10); }

void Stepper::nameButtons() {
  const QString name = accessibleName();
  minus_->setAccessibleName(name.isEmpty() ? tr("Decrease") : tr("Decrease %1").arg(name));
  plus_->setAccessibleName(name.isEmpty() ? tr("Increase") : tr("Increase %1").arg(name));
  minus_->setToolTip(minus_->accessibleName());
  plus_->setToolTip(plus_->accessibleName());
}

void Stepper::refresh() {
  minus_->setEnabled(value_ > minimum_);
  plus_->setEnabled(value_ < maximum_);
  nameButtons();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
  }
}

void Stepper::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_PageUp: stepUp(); return;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus:
    case Qt::Key_PageDown: stepDown(); return;
    default: QWidget::keyPressEvent(event);
  }
}

void Stepper::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  // The buttons take no focus, so the ring around them says the stepper has it.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusRing));
  painter.setBrush(Qt::NoBrush);
  const qreal half = kFocusRing / 2.0;
  painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
}

bool Stepper::event(QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  // A name given through a QWidget pointer (a layout file, a style) bypasses setAccessibleName
  // above; pick it up before the stepper is first shown.
  if (event->type() == QEvent::Polish || event->type() == QEvent::Show) nameButtons();
  return QWidget::event(event);
}

}  // namespace bedwise::platform
