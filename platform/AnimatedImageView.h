#pragma once
// An image view with frame animation: a list of named frames played over a pass duration, a repeat
// count (0 = for ever), and a still image shown when the animation ends. Frames are named images
// (see Images.h). Driven by the Clock, so tests step it without sleeping. Reads as an animation
// whose name and description (set by the screen) say what it shows.
#include <QLabel>
#include <QPixmap>
#include <QStringList>

#include "platform/Clock.h"

namespace bedwise::platform {

class AnimatedImageView : public QLabel {
  Q_OBJECT

 public:
  explicit AnimatedImageView(QWidget* parent = nullptr);
  ~AnimatedImageView() override;

  void setClock(Clock* clock);  // required before startAnimating()

  void setImageName(const QString& name);  // the still image; empty shows none
  QString imageName() const { return still_; }
  void setAnimationImageNames(const QStringList& names);
  QStringList animationImageNames() const { return frames_; }
  // Seconds for one pass through all frames; 0 = 1/30 s per frame. Taken at startAnimating().
  void setAnimationDuration(double secondsPerPass);
  double animationDuration() const { return passSeconds_; }
  void setAnimationRepeatCount(int count);  // 0 = for ever
  int animationRepeatCount() const { return repeatCount_; }

  void startAnimating();  // from the first frame; nothing without frames or a clock
  void stopAnimating();   // shows the still image
  bool isAnimating() const;
  QString shownImageName() const { return shown_; }    // the frame or still image on screen now
  int completedPasses() const { return passesDone_; }  // whole passes since the last start

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showImage(const QString& name);
  void showFrame();
  void tellAnimationChanged();
  double passMillis() const;
  Date frameStart(long long k) const;
  Clock* clock_ = nullptr;
  Clock::TimerId timer_ = 0;
  QString still_, shown_;
  QPixmap pixmap_;
  QStringList frames_;
  double passSeconds_ = 0;
  int repeatCount_ = 0;
  int frameIndex_ = 0, passesDone_ = 0;
  Date start_{};
  long long step_ = 0;  // frames shown since the start, over all passes
};

}  // namespace bedwise::platform
