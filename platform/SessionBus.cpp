/*
 * Judges from environment variables and socket files alone whether a bus could be there, so true
 * means that connecting is worth trying, not that it will succeed.
 */
#include "platform/SessionBus.h"

#include <QFile>

#include <sys/stat.h>

namespace bedwise::platform {

bool sessionBusMayExist(const QProcessEnvironment& environment) {
  if (!environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty()) return true;
  const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
  if (!runtime.isEmpty()) {
    struct stat st {};
    const QByteArray socket = QFile::encodeName(runtime + QStringLiteral("/bus"));
    // Something at that path that is not a socket, such as a regular file, does not count; the
    // answer then rests on DISPLAY.
    if (::stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  }
  // The D-Bus library can start a bus for an X display (autolaunch).
  return !environment.value(QStringLiteral("DISPLAY")).isEmpty();
}

bool sessionBusMayExist() { return sessionBusMayExist(QProcessEnvironment::systemEnvironment()); }

bool systemBusMayExist() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")) return true;
  struct stat st {};
  for (const char* socket : {"/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket"})
    if (::stat(socket, &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  return false;
}

}  // namespace bedwise::platform
