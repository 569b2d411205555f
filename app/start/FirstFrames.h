#pragma once
// The window's first frames. A window made with a launch frame (app/start/LaunchFrame.h) shows
// that picture until it is built; then the home screen's own first frame is painted. Each is told
// once, after it has reached the window, and the home screen's may be kept as a picture for the
// next start.
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class QWidget;

namespace bedwise::app {

class FirstFrames : public QObject {
  Q_OBJECT

 public:
  // Watches `window`, which shows `launchFrame` (its device pixel ratio set; null for none) until
  // endLaunchFrame().
  FirstFrames(QWidget& window, QImage launchFrame);

  bool showsLaunchFrame() const { return !launchFrame_.isNull(); }
  // The window is built: it paints itself from now on, with what it holds shown and laid out.
  void endLaunchFrame();

  // The home screen whose first paint is homeFirstPainted().
  void watchHome(QWidget* home);
  bool homeShown() const { return homeShown_; }
  // Asked when the home screen's first frame is on screen: true keeps a picture of the window.
  void setKeepWhen(std::function<bool()> keep) { keepWhen_ = std::move(keep); }
  QImage take() { return std::exchange(kept_, QImage()); }

 signals:
  void launchFramePainted();
  void homeFirstPainted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void paintLaunchFrame();

  QWidget& window_;
  QImage launchFrame_;
  QPointer<QWidget> home_;
  std::function<bool()> keepWhen_;
  QImage kept_;
  bool launchPainted_ = false;
  bool homePainted_ = false;
  bool homeShown_ = false;
};

}  // namespace bedwise::app
