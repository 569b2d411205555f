#pragma once
// An image view with frame animation: a list of named frames played over a pass duration, a repeat
// count (0 = for ever), and a still image shown when the animation ends. Frames are named images
// (see Images.h). Driven by the Clock, so tests step it without sleeping.
#include <QLabel>
#include <QStringList>

#include "platform/Clock.h"

namespace bedwise::platform {

class AnimatedImageView : public QLabel {
  Q_OBJECT

 public:
  explicit AnimatedImageView(QWidget* parent = nullptr);

  void setClock(Clock* clock);  // required before startAnimating()

  void setImageName(const QString& name);  // the still image; empty shows none
  QString imageName() const { return still_; }
  void setAnimationImageNames(const QStringList& names);
  QStringList animationImageNames() const { return frames_; }
  void setAnimationDuration(double secondsPerPass);
  double animationDuration() const { return passSeconds_; }
  void setAnimationRepeatCount(int count);  // 0 = for ever
  int animationRepeatCount() const { return repeatCount_; }

  void startAnimating();
  void stopAnimating();  // shows the still image
  bool isAnimating() const;
  QString shownImageName() const { return shown_; }  // the frame or still image on screen now

 private:
  void show(const QString& name);
  Clock* clock_ = nullptr;
  Clock::TimerId timer_ = 0;
  QString still_, shown_;
  QStringList frames_;
  double passSeconds_ = 0;
  int repeatCount_ = 0;
  int frameIndex_ = 0, passesDone_ = 0;
};

}  // namespace bedwise::platform
