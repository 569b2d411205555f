// The data directory is the person's own: nothing Bedwise writes there goes through a link at the
// file's name (or at backups/), nothing it reads there is read past its bound or waited on, and a
// folder owned by someone else or writable by everyone is refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SetUpBackup.h"
#include "app/start/DeploymentSettings.h"
#include "app/start/LaunchFrame.h"
#include "platform/Clock.h"
#include "platform/DeviceIdentity.h"
#include "platform/NotificationScheduler.h"

namespace bedwise::app {
namespace {

constexpr char kId[] = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\n";
constexpr char kCredential[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCD\n";

QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

unsigned modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QImage frame() {
  QImage image(4, 3, QImage::Format_RGBA8888_Premultiplied);
  image.fill(qRgba(10, 20, 30, 255));
  return image;
}

class DataDirectory : public ::testing::Test {
 protected:
  QString data() const { return dir.filePath(QStringLiteral("data")); }
  QString in(const QString& name) const { return data() + QLatin1Char('/') + name; }
  QString outside() const { return dir.filePath(QStringLiteral("outside")); }
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(data())); }

  // Runs the program's record commands on the data directory; its status and what it said.
  std::pair<int, QString> bedwise(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BEDWISE_PROGRAM_PATH), QStringList{QStringLiteral("--data-dir"), data()} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
  }

  QTemporaryDir dir;
};

// Each writer, with a link at its file's name pointing outside: the file outside keeps its bytes
// and its mode (a write, or a tightening of the mode, went to the link itself or nowhere).
TEST_F(DataDirectory, NoWriterFollowsALinkAtItsFileName) {
  const struct {
    const char* name;
    QByteArray outsideHolds;
    std::function<void(const QString& data)> write;
  } cases[] = {
      {"launch-frame", "system file\n",
       [](const QString& data) { launchframe::write(launchframe::pathIn(data), QStringLiteral("look"), frame()); }},
      {"vendor-identifier", kId,
       [](const QString& data) {
         QString kept, error;
         platform::replaceVendorIdentifier(data, QStringLiteral("11111111-2222-3333-4444-555555555555"),
                                           QStringLiteral("20261201T000000Z"), &kept, &error);
       }},
      {"notifications.json", "system file\n",
       [](const QString& data) {
         platform::ManualClock clock(dateFromMillis(1796162400000LL));
         platform::NotificationScheduler scheduler(clock, data);
         platform::LocalNotification n;
         n.fireDate = dateFromMillis(1796162400000LL + 3600000);
         scheduler.scheduleLocalNotification(n);
       }},
      {"client-key", kCredential,
       [](const QString& data) {
         DeploymentSettings settings;
         settings.dataDirectory = data;
         QString error;
         ensureEmbeddedCredentials(settings, &error);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString link = in(QString::fromLatin1(c.name));
    put(outside(), c.outsideHolds);
    ASSERT_TRUE(QFile::setPermissions(
        outside(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::link(outside(), link));
    c.write(data());
    EXPECT_EQ(contentOf(outside()), c.outsideHolds);
    EXPECT_EQ(modeOf(outside()), 0644u);
    QFile::remove(link);
    QFile::remove(outside());
  }
}

// An import keeps the record it replaces in backups/; a link there is refused, not written through.
TEST_F(DataDirectory, AnImportNeverKeepsTheRecordThroughABackupsLink) {
  const QByteArray backup = setUpBackup();
  put(dir.filePath(QStringLiteral("in.json")), backup);
  const auto first = bedwise({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.json"))});
  ASSERT_EQ(first.first, 0) << first.second.toStdString();
  ASSERT_TRUE(QDir().mkpath(outside()));
  QDir(in(QStringLiteral("backups"))).removeRecursively();
  ASSERT_TRUE(QFile::link(outside(), in(QStringLiteral("backups"))));
  const auto [status, said] = bedwise({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.json"))});
  EXPECT_EQ(status, 1) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("symbolic link"))) << said.toStdString();
  EXPECT_TRUE(QDir(outside()).isEmpty());

  // Without the link: backups/ is made private, and what is kept and exported is the person's alone.
  QFile::remove(in(QStringLiteral("backups")));
  ASSERT_EQ(bedwise({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.json"))}).first, 0);
  EXPECT_EQ(modeOf(in(QStringLiteral("backups"))), 0700u);
  for (const QString& kept : QDir(in(QStringLiteral("backups"))).entryList(QDir::Files))
    EXPECT_EQ(modeOf(in(QStringLiteral("backups/")) + kept), 0600u) << kept.toStdString();
  ASSERT_EQ(bedwise({QStringLiteral("--export"), dir.filePath(QStringLiteral("out.json"))}).first, 0);
  EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("out.json"))), 0600u);
  ASSERT_EQ(bedwise({QStringLiteral("--export-csv"), dir.filePath(QStringLiteral("out.csv"))}).first, 0);
  EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("out.csv"))), 0600u);
}

// Each reader of the data directory's files, with a pipe or a file past its bound there: it comes
// back (never waits for a writer) and takes nothing from it.
TEST_F(DataDirectory, OwnFilesAreReadOnlyAsSmallRegularFiles) {
  const auto vendor = [](const QString& data) { return platform::vendorIdentifier(data).toStdString(); };
  const auto credential = [](const QString& data) {
    DeploymentSettings settings;
    settings.dataDirectory = data;
    QString error;
    return ensureEmbeddedCredentials(settings, &error) ? settings.clientKey.toStdString() : std::string();
  };
  const auto schedule = [](const QString& data) {
    platform::ManualClock clock(dateFromMillis(1796162400000LL));
    platform::NotificationScheduler scheduler(clock, data);
    return std::to_string(scheduler.scheduledLocalNotifications().size());
  };
  const auto launch = [](const QString& data) {
    return launchframe::readKept(launchframe::pathIn(data)).frame.isNull() ? std::string("none")
                                                                           : std::string("a frame");
  };
  // A valid value padded past the bound: read whole before, it was taken.
  const QByteArray paddedSchedule =
      R"({"format": 1, "notifications": [{"id": "a", "fireDate": "2027-01-01T00:00:00.000Z"}]})" +
      QByteArray(8 << 20, ' ');
  const struct {
    const char* name;
    bool pipe;
    QByteArray content;
    std::function<std::string(const QString&)> read;
    std::string nothing;
  } cases[] = {
      {"launch-frame", true, {}, launch, "none"},
      {"vendor-identifier", true, {}, vendor, ""},
      {"vendor-identifier", false, QByteArray(kId) + QByteArray(5000, ' '), vendor, ""},
      {"client-key", true, {}, credential, ""},
      {"client-key", false, QByteArray(kCredential) + QByteArray(5000, '\n'), credential, ""},
      {"notifications.json", true, {}, schedule, "0"},
      {"notifications.json", false, paddedSchedule, schedule, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.pipe ? " as a pipe" : " past its bound"));
    QDir(data()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(data()));
    const QString path = in(QString::fromLatin1(c.name));
    if (c.name == std::string("client-key")) put(in(QStringLiteral("application-id")), kCredential);
    if (c.pipe)
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
      put(path, c.content);
    auto reading = std::async(std::launch::async, c.read, data());
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the reader waits on the pipe";
      const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);  // lets it go
      reading.wait();
      if (writer >= 0) ::close(writer);
      continue;
    }
    EXPECT_EQ(reading.get(), c.nothing);
  }
}

// The program refuses a data directory anyone may write in, or another user's; its own is made 0700.
TEST_F(DataDirectory, AFolderThatIsNotThePersonsOwnIsRefused) {
  ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0777), 0);
  auto [status, said] = bedwise({QStringLiteral("--export"), dir.filePath(QStringLiteral("out.json"))});
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(said.contains(QStringLiteral("written by every user"))) << said.toStdString();
  EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("service"))));

  if (::geteuid() == 0) {  // only root can give a folder away
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(data()).constData(), 65534, 65534), 0);
    std::tie(status, said) = bedwise({QStringLiteral("--export"), dir.filePath(QStringLiteral("out.json"))});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.contains(QStringLiteral("belongs to another user"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("service"))));
    ASSERT_EQ(::chown(QFile::encodeName(data()).constData(), ::geteuid(), ::getegid()), 0);
  }

  ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0755), 0);
  std::tie(status, said) =
      bedwise({QStringLiteral("--server"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("--app-id"),
               QString::fromLatin1(kCredential).trimmed(), QStringLiteral("--client-key"),
               QString::fromLatin1(kCredential).trimmed(), QStringLiteral("--quit")});
  EXPECT_EQ(modeOf(data()), 0700u) << said.toStdString();
}

}  // namespace
}  // namespace bedwise::app
