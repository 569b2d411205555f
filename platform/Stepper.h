#pragma once
// A stepper: − and + buttons stepping a real value between a minimum and a maximum.
// valuePushed is sent only when the person steps (as a phone stepper sends its action);
// setValue() from code sends nothing. Exposes its value and both actions to assistive technology.
#include <QWidget>

class QToolButton;

namespace bedwise::platform {

class Stepper : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
  Q_PROPERTY(double stepValue READ stepValue WRITE setStepValue)

 public:
  explicit Stepper(QWidget* parent = nullptr);

  double value() const { return value_; }
  void setValue(double v);  // clamped into [minimum, maximum]
  double minimum() const { return minimum_; }
  void setMinimum(double m);
  double maximum() const { return maximum_; }
  void setMaximum(double m);
  double stepValue() const { return step_; }
  void setStepValue(double s);

  // The person's actions, also used by tests and assistive technology.
  void stepUp();
  void stepDown();

  QToolButton* decrementButton() const { return minus_; }
  QToolButton* incrementButton() const { return plus_; }

  // Also names the buttons "Decrease <name>" and "Increase <name>".
  void setAccessibleName(const QString& name);
  QString valueText() const;  // the value as assistive technology reads it

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Up/Right/+ step up, Down/Left/− step down
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;  // the focus ring

 signals:
  void valuePushed(double value);

 private:
  static constexpr int kFocusRing = 2;
  void refresh();
  void nameButtons();
  void stepBy(int steps);
  QToolButton* minus_;
  QToolButton* plus_;
  double value_ = 0, minimum_ = 0, maximum_ = 100, step_ = 1;
};

}  // namespace bedwise::platform
