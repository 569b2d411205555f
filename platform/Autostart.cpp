#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include "platform/AtomicFile.h"

namespace bedwise::platform::autostart {
namespace {

// A desktop entry's Exec field: arguments with spaces or quotes are quoted, and the characters the
// desktop entry format reserves inside quotes are escaped; a percent sign is doubled (it starts a field code).
QString execArgument(const QString& argument) {
  QString escaped = argument;
  escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = escaped.isEmpty();
  for (const QChar c : std::as_const(escaped)) quote = quote || reserved.contains(c);
  if (!quote) return escaped;
  QString out = QStringLiteral("\"");
  for (const QChar c : std::as_const(escaped)) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  // Inside a desktop entry's string value a backslash is itself escaped once more.
  out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  return out + QLatin1Char('"');
}

}  // namespace

QString entryPath(const QString& desktopId) {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return QDir(config).filePath(QStringLiteral("autostart/%1.desktop").arg(desktopId));
}

QString entryText(const QString& program, const QStringList& arguments) {
  QStringList exec{execArgument(program), QStringLiteral("--background")};
  for (const QString& a : arguments) exec << execArgument(a);
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Bedwise alarms\n"
             "Comment=Rings the Bedwise wake-up alarm and bedtime reminders from login on\n"
             "Exec=%1\n"
             "Icon=org.bedwise.Bedwise\n"
             "Terminal=false\n"
             "NoDisplay=true\n"
             "X-GNOME-Autostart-enabled=true\n"
             "X-GNOME-Autostart-Delay=5\n"
             "X-KDE-autostart-phase=2\n")
      .arg(exec.join(QLatin1Char(' ')));
}

bool isOn(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // An entry is a few hundred bytes; a huge file is not one of ours and counts as whatever it says
  // in its first part.
  const QString text = QString::fromUtf8(file.read(64 * 1024));
  bool inEntry = false;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed().toLower();
    if (key == QLatin1String("Hidden") && value == QLatin1String("true")) return false;
    if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")) return false;
  }
  return true;
}

bool turnOn(const QString& path, const QString& program, const QStringList& arguments, QString* error) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("cannot make %1").arg(dir);
    return false;
  }
  return writeFileAtomically(path, entryText(program, arguments).toUtf8(), error);
}

bool turnOff(const QString& path, QString* error) {
  if (!QFileInfo::exists(path)) return true;
  QFile file(path);
  if (file.remove()) return true;
  if (error) *error = file.errorString();
  return false;
}

}  // namespace bedwise::platform::autostart
