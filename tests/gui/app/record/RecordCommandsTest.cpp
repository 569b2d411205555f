// The record commands of the program itself: --import on a fresh device makes its record from the
// backup, --export gives the same bytes back, --export-csv writes the history, and a backup with
// anything off is refused with a clear message and changes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "SetUpBackup.h"
#include "app/start/DeploymentSettings.h"
#include "wire/Json.h"

namespace bedwise::app {
namespace {

struct Outcome {
  int status;
  QString out, err;
};

class RecordCommandsTest : public ::testing::Test {
 protected:
  Outcome bedwise(const QStringList& args, const QString& loggingRules = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!loggingRules.isEmpty()) env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BEDWISE_PROGRAM_PATH), QStringList{QStringLiteral("--data-dir"), data()} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }
  QString data() const { return dir.filePath(QStringLiteral("data")); }
  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  QTemporaryDir dir;
};

TEST_F(RecordCommandsTest, ImportMakesTheRecordAndExportGivesTheSameBytesBack) {
  const Outcome none = bedwise({QStringLiteral("--export"), file("none.json")});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.err.contains("no record yet")) << none.err.toStdString();

  const QByteArray backup = setUpBackup();
  write(file("in.json"), backup);
  const Outcome imported = bedwise({QStringLiteral("--import"), file("in.json")});
  ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
  EXPECT_TRUE(imported.out.startsWith("Imported ")) << imported.out.toStdString();

  const Outcome exported = bedwise({QStringLiteral("--export=") + file("out.json")});
  ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
  EXPECT_EQ(read(file("out.json")), backup);

  const Outcome csv = bedwise({QStringLiteral("--export-csv"), file("history.csv")});
  ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
  const QByteArray rows = read(file("history.csv"));
  EXPECT_TRUE(
      rows.startsWith("date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted\r\n"
                      "2026-12-01,slept,2026-12-01T23:00:00+01:00,2026-12-02T06:30:00+01:00,,,7.50,yes\r\n"))
      << rows.toStdString();
  EXPECT_EQ(rows.count('\n'), 15);

  // A second import keeps the record it replaces, so it can be undone.
  const Outcome again = bedwise({QStringLiteral("--import"), file("in.json")});
  ASSERT_EQ(again.status, 0) << again.err.toStdString();
  const QStringList kept = QDir(data() + QStringLiteral("/backups")).entryList({QStringLiteral("record-*.json")});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(read(data() + QStringLiteral("/backups/") + kept[0]), backup);
}

// The store's messages reach the program's log in their category, as QT_LOGGING_RULES says: an
// export asks for the record with the blocking calls, which say so at debug level only.
TEST_F(RecordCommandsTest, TheStoresMessagesFollowQtLoggingRules) {
  const QString blocking = QStringLiteral("bedwise.store: countRecords blocks the calling thread");
  const Outcome quiet = bedwise({QStringLiteral("--export"), file("quiet.json")});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_FALSE(quiet.err.contains(blocking)) << quiet.err.toStdString();
  const Outcome told =
      bedwise({QStringLiteral("--export"), file("told.json")}, QStringLiteral("bedwise.store.debug=true"));
  EXPECT_EQ(told.status, 1);
  EXPECT_TRUE(told.err.contains(blocking)) << told.err.toStdString();
}

TEST_F(RecordCommandsTest, ABackupWithAnythingOffIsRefusedWholeAndChangesNothing) {
  write(file("in.json"), setUpBackup());
  ASSERT_EQ(bedwise({QStringLiteral("--import"), file("in.json")}).status, 0);
  QByteArray broken = setUpBackup();
  broken.replace("\"snooze\": 9", "\"snooze\": \"9\"");
  write(file("bad.json"), broken);
  const Outcome refused = bedwise({QStringLiteral("--import"), file("bad.json")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.trimmed(), "bedwise: Import refused: snooze must be a whole number. Nothing was changed.");
  ASSERT_EQ(bedwise({QStringLiteral("--export"), file("out.json")}).status, 0);
  EXPECT_EQ(read(file("out.json")), setUpBackup());
}

// What a refusal quotes of a file (the reader's "last read" bytes, the file's name) reaches the
// terminal without a control character: no escape sequence of a file is played on it.
TEST_F(RecordCommandsTest, ARefusalNeverPlaysTheFilesControlCharactersOnTheTerminal) {
  write(file("in\x1b[2J.json"), QByteArray("\x1b]0;owned\x07\x1b[31m\r\nbedwise: Imported"));
  const Outcome refused = bedwise({QStringLiteral("--import"), file("in\x1b[2J.json")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.startsWith(QStringLiteral("bedwise: Import refused"))) << refused.err.toStdString();
  EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
  for (const QChar c : refused.err.trimmed()) EXPECT_GE(c.unicode(), 0x20) << refused.err.toStdString();
}

TEST(RecordCommandOptions, OneCommandAtATimeWithAFile) {
  QProcessEnvironment env;
  env.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
  const auto parsed = resolveDeploymentSettings({QStringLiteral("--export-csv"), QStringLiteral("h.csv")}, env);
  EXPECT_EQ(parsed.action, SettingsResult::Action::Run);
  EXPECT_EQ(parsed.command, RecordCommand::ExportCsv);
  EXPECT_EQ(parsed.commandFile, "h.csv");
  const auto two = resolveDeploymentSettings(
      {QStringLiteral("--export"), QStringLiteral("a.json"), QStringLiteral("--import"), QStringLiteral("b.json")},
      env);
  EXPECT_EQ(two.action, SettingsResult::Action::Refuse);
  EXPECT_EQ(resolveDeploymentSettings({QStringLiteral("--import")}, env).action, SettingsResult::Action::Refuse);
  EXPECT_EQ(resolveDeploymentSettings({QStringLiteral("--import=")}, env).action, SettingsResult::Action::Refuse);
}

}  // namespace
}  // namespace bedwise::app
