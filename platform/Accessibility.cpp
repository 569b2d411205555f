#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

#include <mutex>

#include "platform/AnimatedImageView.h"
#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"

namespace bedwise::platform {

namespace {

constexpr const char* kRoleProperty = "bedwiseAccessibleRole";

class StepperAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit StepperAccessible(Stepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return stepper()->valueText();
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return stepper()->value(); }
  // A value set by assistive technology is the person's own change.
  void setCurrentValue(const QVariant& value) override {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) return;
    const double before = stepper()->value();
    stepper()->setValue(v);
    if (stepper()->value() != before) emit stepper()->valuePushed(stepper()->value());
  }
  QVariant maximumValue() const override { return stepper()->maximum(); }
  QVariant minimumValue() const override { return stepper()->minimum(); }
  QVariant minimumStepSize() const override { return stepper()->stepValue(); }

  QStringList actionNames() const override {
    QStringList names;
    if (stepper()->value() < stepper()->maximum()) names << increaseAction();
    if (stepper()->value() > stepper()->minimum()) names << decreaseAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == increaseAction())
      stepper()->stepUp();
    else if (name == decreaseAction())
      stepper()->stepDown();
    else
      QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == increaseAction()) return {QStringLiteral("Up")};
    if (name == decreaseAction()) return {QStringLiteral("Down")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  Stepper* stepper() const { return static_cast<Stepper*>(widget()); }
};

// A button read as a radio button, a tab or a switch. The stock reading of a checkable button
// offers only "toggle", which flips the checked state without a click: the segment, tab or switch
// would look chosen while nothing had happened. Here both actions click.
// Marks the readings that setAccessibleRole asks for, to tell them from a stock one cached before.
struct RoleReading {
  virtual ~RoleReading() = default;
};

class PlainRoleAccessible final : public QAccessibleWidget, public RoleReading {
 public:
  PlainRoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
};

class ClickedButtonAccessible final : public QAccessibleWidget, public RoleReading {
 public:
  ClickedButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) s = button()->text();
    if (t == QAccessible::Name) s.remove(QLatin1Char('&'));  // a mnemonic marker is not read
    return s;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (button()->isCheckable()) {
      s.checkable = true;
      s.checked = button()->isChecked();
    }
    if (button()->isDown()) s.pressed = true;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (button()->isEnabled()) names << pressAction() << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      if (button()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction() || name == toggleAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// An animation reads as what it shows (name and description given by the screen), and whether it
// is running; the frame names are not something a person can use.
class AnimatedImageAccessible final : public QAccessibleWidget {
 public:
  explicit AnimatedImageAccessible(AnimatedImageView* view) : QAccessibleWidget(view, QAccessible::Animation) {}
  // A view given no frames only ever shows a still picture.
  QAccessible::Role role() const override {
    return view()->animationImageNames().isEmpty() ? QAccessible::Graphic : QAccessible::Animation;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.animated = view()->isAnimating();
    return s;
  }

 private:
  AnimatedImageView* view() const { return static_cast<AnimatedImageView*>(widget()); }
};

bool isOperable(QAccessible::Role role) {
  return role == QAccessible::RadioButton || role == QAccessible::PageTab || role == QAccessible::CheckBox ||
         role == QAccessible::Button;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  const QVariant role = object->property(kRoleProperty);
  if (role.isValid()) {
    const auto r = static_cast<QAccessible::Role>(role.toInt());
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && isOperable(r))
      return new ClickedButtonAccessible(button, r);
    return new PlainRoleAccessible(widget, r);
  }
  if (className == QLatin1String(Stepper::staticMetaObject.className()))
    return new StepperAccessible(static_cast<Stepper*>(object));
  if (className == QLatin1String(SegmentedControl::staticMetaObject.className()))
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  if (className == QLatin1String(AnimatedImageView::staticMetaObject.className()))
    return new AnimatedImageAccessible(static_cast<AnimatedImageView*>(object));
  return nullptr;
}

}  // namespace

void installAccessibleFactory() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(factory); });
}

namespace {

template <typename Shower>
void showValueOn(Shower* widget, const QString& text) {
  const bool changed = widget->text() != text || widget->accessibleDescription() != text;
  widget->setText(text);
  widget->setAccessibleDescription(text);
  if (!changed) return;
  // The description change is told by Qt itself; the value change is told too, so a screen reader
  // watching the element announces the new value whichever of the two it listens for.
  QAccessibleValueChangeEvent event(widget, text);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void showValue(QLabel* label, const QString& text) { showValueOn(label, text); }
void showValue(QAbstractButton* display, const QString& text) { showValueOn(display, text); }

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  installAccessibleFactory();
  const QVariant before = widget->property(kRoleProperty);
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  if (before.isValid() && before.toInt() == static_cast<int>(role)) return;
  if (before.isValid()) {
    // Ours, but with the old role.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    return;
  }
  // Qt builds and caches a widget's stock reading as soon as the widget reports a change (a layout
  // file setting its text or checked state does); drop such a reading so the next query builds ours.
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
  if (cached && !dynamic_cast<RoleReading*>(cached))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

}  // namespace bedwise::platform
