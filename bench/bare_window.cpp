// The yardstick for bench/startup.sh: a bare Qt Widgets window that shows and quits once its first
// frame is painted, printing, like bedwise, the milliseconds since main(), the wall-clock moment of
// that frame and the processor time of its thread. The frame is marked as bedwise marks its own:
// by an event posted from the first paint, handled once that paint has reached the window.
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>

#include "app/start/StartupTrace.h"

namespace {

const auto kFramePainted = static_cast<QEvent::Type>(QEvent::registerEventType());

class BareWindow : public QWidget {
 public:
  explicit BareWindow(std::chrono::steady_clock::time_point started) : started_(started) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kFramePainted), Qt::HighEventPriority);
  }

  bool event(QEvent* event) override {
    if (event->type() != kFramePainted) return QWidget::event(event);
    bedwise::app::printFirstFrame(started_);
    QApplication::quit();
    return true;
  }

 private:
  std::chrono::steady_clock::time_point started_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  QApplication app(argc, argv);
  BareWindow window(started);
  window.resize(390, 844);
  window.show();
  return QApplication::exec();
}
