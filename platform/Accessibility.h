#pragma once
// Tells assistive technology what the platform's own controls are, and how a control whose stock
// reading would mislead is read instead.
//
// The convention for everything that shows a value: the accessible name says what it is and never
// changes ("Sleep debt"); the value shown is the accessible description ("2 hrs 30 mins"), which a
// screen reader speaks after the name. showValue() keeps the two together and tells assistive
// technology of each change.
#include <QAccessible>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace bedwise::platform {

// Idempotent; the controls call it from their constructors.
void installAccessibleFactory();

// Shows text on a label that displays a value and hands the value to assistive technology.
void showValue(QLabel* label, const QString& text);
// The same for a button used only to display a figure (see setAccessibleRole to read it as text).
void showValue(QAbstractButton* display, const QString& text);

// Reads widget as role instead of what its class suggests. A button read this way is operated
// exactly as by a click: its press and toggle actions click it, so every slot on clicked() runs.
// Used for segments (RadioButton), tabs (PageTab) and switches (CheckBox); any other role reads
// the widget plainly with that role and no actions: containers (List, ListItem), or a button
// that only displays a figure (StaticText). Safe to call after the widget has been read once: the stale reading is
// dropped.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace bedwise::platform
