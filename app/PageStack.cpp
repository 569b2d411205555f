#include "app/PageStack.h"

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

}  // namespace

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

VerticalScroller::VerticalScroller(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("screenScroller"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(content);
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
