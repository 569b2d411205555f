#include "app/start/FirstFrames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace bedwise::app {
namespace {

// Fewer rows than Qt draws on more than one thread.
constexpr int kLaunchFrameBandRows = 64;

QEvent::Type launchFrameEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type homeFrameEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

FirstFrames::FirstFrames(QWidget& window, QImage launchFrame)
    : QObject(&window), window_(window), launchFrame_(std::move(launchFrame)) {
  if (launchFrame_.isNull()) return;
  window_.setAttribute(Qt::WA_OpaquePaintEvent);
  window_.resize((QSizeF(launchFrame_.size()) / launchFrame_.devicePixelRatio()).toSize());
  // In the window's own pixel format, so that drawing it is a copy of its rows.
  launchFrame_.convertTo(QImage::Format_ARGB32_Premultiplied);
  window_.installEventFilter(this);
}

void FirstFrames::endLaunchFrame() {
  if (launchFrame_.isNull()) return;
  launchFrame_ = QImage();
  window_.removeEventFilter(this);
  window_.setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Built behind the launch frame, in a window already shown: what it holds shows in the next frame,
  // laid out, and covers the picture.
  for (QWidget* child : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
  }
  if (window_.layout()) window_.layout()->activate();
  window_.update();
}

void FirstFrames::watchHome(QWidget* home) {
  home_ = home;
  if (home) home->installEventFilter(this);
}

bool FirstFrames::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
  if (watched == &window_ && !launchFrame_.isNull()) {
    paintLaunchFrame();
    return true;
  }
  // The first frame has the screen's layout; its record may still be on its way.
  if (!homePainted_ && home_ && watched == home_) {
    homePainted_ = true;
    // Posted: handled once this paint has reached the window, not before it; ahead of what else
    // waits in the queue (a record that arrived meanwhile is shown in the next frame).
    QCoreApplication::postEvent(this, new QEvent(homeFrameEvent()), Qt::HighEventPriority);
  }
  return QObject::eventFilter(watched, event);
}

void FirstFrames::paintLaunchFrame() {
  QPainter painter(&window_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Taken at another size or pixel ratio (the desktop placed the window otherwise): the window's
  // colour alone, as before anything is built.
  const QSizeF frameSize = QSizeF(launchFrame_.size()) / launchFrame_.devicePixelRatio();
  if (frameSize == QSizeF(window_.size()) &&
      qFuzzyCompare(launchFrame_.devicePixelRatio(), window_.devicePixelRatioF())) {
    // In bands of rows: Qt hands a larger copy to its drawing threads, and starting them then waits
    // for the dynamic loader, which the HTTPS module may be holding on another thread.
    const int band = kLaunchFrameBandRows;
    for (int y = 0; y < launchFrame_.height(); y += band) {
      const QRect rows(0, y, launchFrame_.width(), std::min(band, launchFrame_.height() - y));
      painter.drawImage(QPointF(0, y / launchFrame_.devicePixelRatio()), launchFrame_, rows);
    }
  } else {
    painter.fillRect(window_.rect(), window_.palette().window());
  }
  if (!launchPainted_) {
    launchPainted_ = true;
    QCoreApplication::postEvent(this, new QEvent(launchFrameEvent()), Qt::HighEventPriority);
  }
}

bool FirstFrames::event(QEvent* event) {
  if (event->type() == launchFrameEvent()) {
    emit launchFramePainted();
    return true;
  }
  if (event->type() == homeFrameEvent()) {
    homeShown_ = true;
    emit homeFirstPainted();
    // Nothing has changed since the paint.
    if (keepWhen_ && keepWhen_()) {
      kept_ = window_.grab().toImage();  // the pixmap goes here: the image is its only owner
      kept_.convertTo(QImage::Format_RGBA8888_Premultiplied);
    }
    return true;
  }
  return QObject::event(event);
}

}  // namespace bedwise::app
