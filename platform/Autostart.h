#pragma once
// The person's own login autostart entry ($XDG_CONFIG_HOME/autostart/<desktop id>.desktop, the
// XDG Autostart place every desktop reads): Bedwise starts in the background at this person's
// login to ring the alarms. Nothing is installed for every user of the machine; the entry is
// written when the person asks for it and removed when they turn it off.
#include <QString>

namespace bedwise::platform::autostart {

// Where the entry lives for this person: $XDG_CONFIG_HOME/autostart (~/.config/autostart).
QString entryPath(const QString& desktopId);

// The entry's text: starts `program` with --background and its own arguments.
QString entryText(const QString& program, const QStringList& arguments);

// Whether the entry at `path` starts Bedwise at login: it exists and the desktop was not told to
// skip it (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's start-up settings write).
bool isOn(const QString& path);

// Writes the entry (atomically; the folder is made when missing). False with a reason.
bool turnOn(const QString& path, const QString& program, const QStringList& arguments, QString* error);
// Removes the entry; true when there is none afterwards.
bool turnOff(const QString& path, QString* error);

}  // namespace bedwise::platform::autostart
