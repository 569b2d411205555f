#include "app/ActivityIndicatorSlot.h"

#include <QLabel>

namespace bedwise::app {

// Until the platform's spinner is part of the build: a dot that shows while requests run.
QWidget* makeActivityIndicator(QWidget* parent) {
  auto* dot = new QLabel(QStringLiteral("●"), parent);
  dot->setStyleSheet(QStringLiteral("color: #7fb2ff;"));
  dot->setFixedSize(20, 20);
  dot->setAlignment(Qt::AlignCenter);
  dot->setProperty("activityVisible", false);
  dot->setAccessibleDescription(QStringLiteral("idle"));
  dot->setVisible(false);
  return dot;
}

void setActivityIndicatorVisible(QWidget* indicator, bool visible) {
  indicator->setProperty("activityVisible", visible);
  indicator->setAccessibleDescription(visible ? QStringLiteral("busy") : QStringLiteral("idle"));
  indicator->setVisible(visible);
}

bool isActivityIndicatorVisible(const QWidget* indicator) { return indicator->property("activityVisible").toBool(); }

}  // namespace bedwise::app
