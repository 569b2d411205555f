#pragma once
// Reading and operating the screens as assistive technology does: only through the accessibility
// tree that QAccessible builds (the tree AT-SPI serves), never through the widgets themselves.
#include <QAccessible>
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

namespace bedwise::testing {

// The first element under root (depth first, root included) with this name and, when given, role.
// Elements that are not showing are skipped, as a screen reader skips them.
inline QAccessibleInterface* findAccessible(QAccessibleInterface* root, const QString& name,
                                            QAccessible::Role role = QAccessible::NoRole) {
  if (!root || root->state().invisible) return nullptr;
  if (root->text(QAccessible::Name) == name && (role == QAccessible::NoRole || root->role() == role)) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* hit = findAccessible(root->child(i), name, role)) return hit;
  return nullptr;
}

// Every showing element under root with this name and, when given, role.
inline void findAllAccessible(QAccessibleInterface* root, const QString& name, QAccessible::Role role,
                              QList<QAccessibleInterface*>& found) {
  if (!root || root->state().invisible) return;
  if (root->text(QAccessible::Name) == name && (role == QAccessible::NoRole || root->role() == role)) found << root;
  for (int i = 0; i < root->childCount(); ++i) findAllAccessible(root->child(i), name, role, found);
}

inline QAccessibleInterface* findAccessible(QWidget* root, const QString& name,
                                            QAccessible::Role role = QAccessible::NoRole) {
  return findAccessible(QAccessible::queryAccessibleInterface(root), name, role);
}

// What a screen reader speaks after the name: the value of a control that has one, else the
// description, where the screens put the value a label or figure shows.
inline QString spokenValue(QAccessibleInterface* e) {
  if (!e) return QStringLiteral("<missing>");
  if (e->valueInterface()) return e->text(QAccessible::Value);
  return e->text(QAccessible::Description);
}

// What a screen reader announces as the widget's name.
inline QString spokenName(QWidget* w) {
  QAccessibleInterface* e = QAccessible::queryAccessibleInterface(w);
  return e ? e->text(QAccessible::Name) : QString();
}

inline bool hasAction(QAccessibleInterface* e, const QString& action) {
  return e && e->actionInterface() && e->actionInterface()->actionNames().contains(action);
}

// Runs an action. Qt's own buttons answer "press" with an animated click that lands a moment
// later; wait for it (bounded) through the given sign that it has landed.
inline bool doAccessibleAction(QAccessibleInterface* e, const QString& action,
                               const std::function<bool()>& landed = {}) {
  if (!hasAction(e, action)) return false;
  e->actionInterface()->doAction(action);
  if (landed) return QTest::qWaitFor(landed, 2000);
  QCoreApplication::processEvents();
  return true;
}

}  // namespace bedwise::testing
