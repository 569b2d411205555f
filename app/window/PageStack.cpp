#include "app/window/PageStack.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStackedLayout>

namespace bedwise::app {
namespace {

QSize minimumOf(const QWidget* w) {
  QSize hint = w->minimumSizeHint();
  if (const QLayout* l = w->layout()) hint = hint.expandedTo(l->minimumSize());
  return hint.expandedTo(w->minimumSize());
}

class ScrollWidthKeeper : public QObject {
 public:
  explicit ScrollWidthKeeper(QScrollArea* area) : QObject(area), area_(area) {}

  void update() const {
    const QWidget* content = area_->widget();
    if (!content) return;
    const int width =
        minimumOf(content).width() + area_->verticalScrollBar()->sizeHint().width() + 2 * area_->frameWidth();
    if (area_->minimumWidth() != width) area_->setMinimumWidth(width);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == area_->widget() && event->type() == QEvent::LayoutRequest) update();
    return QObject::eventFilter(watched, event);
  }

 private:
  QScrollArea* area_;
};

}  // namespace

void keepScrollersWide(QWidget* screen) {
  for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || !area->widget()) continue;
    if (area->property("bedwiseKeptWide").toBool()) continue;
    area->setProperty("bedwiseKeptWide", true);
    auto* keeper = new ScrollWidthKeeper(area);
    area->widget()->installEventFilter(keeper);
    keeper->update();
  }
}

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
  // Only the screen on show counts: the others must not hold the stack at their size.
  connect(this, &QStackedWidget::currentChanged, this, [this] {
    for (int i = 0; i < count(); ++i) {
      QWidget* page = widget(i);
      page->setSizePolicy(page == currentWidget() ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                                  : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    updateGeometry();
  });
}

QSize PageStack::sizeHint() const {
  const QWidget* page = currentWidget();
  return page ? page->sizeHint().expandedTo(minimumOf(page)) : QStackedWidget::sizeHint();
}

QSize PageStack::minimumSizeHint() const {
  const QWidget* page = currentWidget();
  return page ? minimumOf(page) : QStackedWidget::minimumSizeHint();
}

VerticalScroller::VerticalScroller(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("screenScroller"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Not a Tab stop of its own: focus goes to the screen's controls, and the area scrolls to the one
  // that has it.
  setFocusPolicy(Qt::NoFocus);
}

QSize VerticalScroller::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  return content->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize VerticalScroller::minimumSizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::minimumSizeHint();
  // As wide as the screen needs, with room for the scroll bar it gets when the window is short.
  const int bar = verticalScrollBar()->sizeHint().width();
  return {minimumOf(content).width() + bar + 2 * frameWidth(), kMinimumHeight};
}

bool VerticalScroller::eventFilter(QObject* watched, QEvent* event) {
  // A screen that grew or changed its layout can change the window's minimum width.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace bedwise::app
