#pragma once
// The network activity indicator: a small spinning arc for the window's status area, shown while
// the record store's requests run. Called on the UI thread only (platform/Background.h brings a
// request's word there).
#include <QWidget>

namespace bedwise::platform {

class ActivityIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);

  // Shows and spins, or hides and stops. Starts hidden.
  void setActive(bool active);
  bool isActive() const { return active_; }
  int angle() const { return angle_; }  // where the arc starts now, in degrees

  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool active_ = false;
  int angle_ = 0;
  int timer_ = 0;
};

}  // namespace bedwise::platform
