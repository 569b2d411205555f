/*
 * Adds and removes the widgets of the notices above the screens, working only on the layouts and
 * area the caller passes in and keeping no state.
 */
#include "app/window/Notices.h"

#include <QBoxLayout>
#include <QLabel>

#include "app/window/MainWindow.h"

namespace bedwise::app::notices {

void placeServiceBanner(QBoxLayout* root, QWidget* banner) {
  auto* margin = new QHBoxLayout;
  margin->setContentsMargins(10, 8, 10, 0);
  margin->addWidget(banner);
  root->insertLayout(1, margin);
}

void addMissed(QWidget* area, QBoxLayout* list, const QString& text) {
  auto* label = new QLabel(text, area);
  label->setWordWrap(true);
  label->setAccessibleName(MainWindow::tr("Missed notification"));
  label->setAccessibleDescription(text);
  list->addWidget(label);
  area->show();
}

void clearMissed(QWidget* area, QLayout* list) {
  area->hide();
  // Taking an item off the layout leaves its label alive, so label and item are each deleted.
  while (auto* item = list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace bedwise::app::notices
