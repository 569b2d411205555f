#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"

namespace bedwise::platform {

namespace {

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
    if (name == increaseAction()) stepper()->stepUp();
    else if (name == decreaseAction()) stepper()->stepDown();
    else QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == increaseAction()) return {QStringLiteral("Up")};
    if (name == decreaseAction()) return {QStringLiteral("Down")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  Stepper* stepper() const { return static_cast<Stepper*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String(Stepper::staticMetaObject.className()))
    return new StepperAccessible(static_cast<Stepper*>(object));
  if (className == QLatin1String(SegmentedControl::staticMetaObject.className()))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
  return nullptr;
}

}  // namespace

void installAccessibleFactory() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(factory); });
}

}  // namespace bedwise::platform
