// Where the settings come from (defaults < config file < environment < flags), what is refused,
// and the credentials made for the embedded service.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "app/start/DeploymentSettings.h"

namespace bedwise::app {
namespace {

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture() {
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
  }
  void writeConfig(const QString& text,
                   QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
    QDir().mkpath(home.path() + QStringLiteral("/config/bedwise"));
    QFile f(home.path() + QStringLiteral("/config/bedwise/bedwise.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(perms);
  }
  SettingsResult resolve(const QStringList& args = {}) { return resolveDeploymentSettings(args, env); }

  QTemporaryDir home;
  QProcessEnvironment env;
};

TEST_F(SettingsFixture, DefaultsAreTheEmbeddedServiceInTheXdgDataDirectoryAndTheSleepArticle) {
  const auto r = resolve();
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_TRUE(r.settings.usesEmbeddedService());
  EXPECT_EQ(r.settings.dataDirectory, home.path() + QStringLiteral("/data/bedwise"));
  EXPECT_EQ(r.settings.articleAddress, QString::fromLatin1(kDefaultArticleAddress));
  EXPECT_TRUE(r.settings.applicationId.isEmpty());
  EXPECT_TRUE(r.settings.clientKey.isEmpty());
}

// One setting given at several levels: the highest level present wins.
struct Precedence {
  const char* name;
  const char* confKey;  // in bedwise.conf
  const char* envVar;
  const char* flag;
  QString DeploymentSettings::*field;
  const char* fromConf;
  const char* fromEnv;
  const char* fromFlag;
};

class PrecedenceTest : public SettingsFixture, public ::testing::WithParamInterface<Precedence> {};

TEST_P(PrecedenceTest, FlagBeatsEnvironmentBeatsConfigFile) {
  const Precedence& p = GetParam();
  // The other half of a remote server's credentials, so that every level is valid on its own.
  writeConfig(
      QStringLiteral(
          "# bedwise\nserver = https://conf.example.org/parse\napp-id = ConfId\nclient-key = ConfKey\n%1 = %2\n")
          .arg(QLatin1String(p.confKey), QLatin1String(p.fromConf)));
  auto r = resolve();
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_EQ(r.settings.*p.field, QLatin1String(p.fromConf));

  env.insert(QLatin1String(p.envVar), QLatin1String(p.fromEnv));
  r = resolve();
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_EQ(r.settings.*p.field, QLatin1String(p.fromEnv));

  r = resolve({QLatin1String(p.flag), QLatin1String(p.fromFlag)});
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_EQ(r.settings.*p.field, QLatin1String(p.fromFlag));
  r = resolve({QStringLiteral("%1=%2").arg(QLatin1String(p.flag), QLatin1String(p.fromFlag))});
  EXPECT_EQ(r.settings.*p.field, QLatin1String(p.fromFlag));
}

INSTANTIATE_TEST_SUITE_P(Settings, PrecedenceTest,
                         ::testing::Values(Precedence{"server", "server", "BEDWISE_SERVER", "--server",
                                                      &DeploymentSettings::serverAddress, "https://a.example.org/parse",
                                                      "https://b.example.org/parse", "http://127.0.0.1:1337/parse"},
                                           Precedence{"appId", "app_id", "BEDWISE_APP_ID", "--app-id",
                                                      &DeploymentSettings::applicationId, "IdA", "IdB", "IdC"},
                                           Precedence{"clientKey", "client-key", "BEDWISE_CLIENT_KEY", "--client-key",
                                                      &DeploymentSettings::clientKey, "KeyA", "KeyB", "KeyC"},
                                           Precedence{"article", "article-url", "BEDWISE_ARTICLE_URL", "--article-url",
                                                      &DeploymentSettings::articleAddress,
                                                      "https://a.example.org/sleep", "https://b.example.org/sleep",
                                                      "http://c.example.org/sleep"},
                                           Precedence{"dataDir", "data-dir", "BEDWISE_DATA_DIR", "--data-dir",
                                                      &DeploymentSettings::dataDirectory, "/tmp/bedwise-a",
                                                      "/tmp/bedwise-b", "/tmp/bedwise-c"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFixture, EmbeddedOverridesAServerFromTheConfigFile) {
  writeConfig(QStringLiteral("server=https://conf.example.org/\napp-id=A\nclient-key=K\n"));
  const auto r = resolve({QStringLiteral("--server"), QStringLiteral("embedded")});
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_TRUE(r.settings.usesEmbeddedService());
}

TEST_F(SettingsFixture, ConfigFileProblemsAreWarningsThatNeverShowTheKey) {
  writeConfig(QStringLiteral("colour = blue\nno equals sign\napp-id = Id\nclient-key = SecretKey123\n"),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  const auto r = resolve();
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  ASSERT_EQ(r.warnings.size(), 3) << r.warnings.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(r.warnings[0].contains(QLatin1String("colour")));
  EXPECT_TRUE(r.warnings[2].contains(QLatin1String("chmod 600")));
  for (const QString& w : r.warnings) EXPECT_FALSE(w.contains(QLatin1String("SecretKey123")));
}

struct Refusal {
  const char* name;
  QStringList args;
  const char* mentions;  // part of the reason
};

class RefusalTest : public SettingsFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, IsRefusedWithAReasonThatKeepsTheKeySecret) {
  const auto r = resolve(GetParam().args);
  EXPECT_EQ(r.action, SettingsResult::Action::Refuse);
  EXPECT_TRUE(r.message.contains(QLatin1String(GetParam().mentions))) << r.message.toStdString();
  EXPECT_FALSE(r.message.contains(QLatin1String("Sekret0123"))) << r.message.toStdString();
}

const QStringList kRemoteKeys{QStringLiteral("--app-id"), QStringLiteral("Id"), QStringLiteral("--client-key"),
                              QStringLiteral("Sekret0123")};

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusalTest,
    ::testing::Values(
        Refusal{"PlainHttpToARemoteHost", QStringList{"--server", "http://records.example.org/parse"} + kRemoteKeys,
                "use https://"},
        Refusal{"PlainHttpToALookalikeOfLoopback",
                QStringList{"--server", "http://127.0.0.1.example.org/"} + kRemoteKeys, "use https://"},
        Refusal{"NotAnHttpAddress", QStringList{"--server", "ftp://records.example.org/"} + kRemoteKeys,
                "not an http(s)"},
        Refusal{"NoHost", QStringList{"--server", "https:///parse"} + kRemoteKeys, "not an http(s)"},
        Refusal{"PasswordInTheAddress",
                QStringList{"--server", "https://u:Sekret0123@records.example.org/"} + kRemoteKeys,
                "user name or password"},
        Refusal{"ServerWithoutKeys", QStringList{"--server", "https://records.example.org/"},
                "needs an application id"},
        Refusal{"KeyThatWouldSplitAHeader", QStringList{"--app-id", "Id", "--client-key", "Sekret0123\r\nX-Evil: 1"},
                "printable"},
        Refusal{"OnlyOneOfThePairForTheEmbeddedService", QStringList{"--client-key", "Sekret0123"}, "both"},
        Refusal{"ArticleThatIsNotAWebAddress", QStringList{"--article-url", "javascript:alert(1)"}, "article address"},
        Refusal{"UnknownOption", QStringList{"--colour", "blue"}, "unknown option --colour"},
        Refusal{"OptionWithoutValue", QStringList{"--server"}, "--server needs a value"},
        // One dash: Qt's options are not passed on, and no long name is taken with one dash.
        Refusal{"QtOption", QStringList{"-platform", "offscreen"}, "unknown option -platform"},
        Refusal{"QtOptionWithEquals", QStringList{"-style=fusion"}, "unknown option -style"},
        Refusal{"LongNameWithOneDash", QStringList{"-server", "https://records.example.org/"},
                "unknown option -server"},
        Refusal{"ShortLettersTogether", QStringList{"-hv"}, "unknown option -hv"},
        Refusal{"StrayArgument", QStringList{"records.example.org"}, "unexpected argument 'records.example.org'"},
        Refusal{"ArgumentsAfterDoubleDash", QStringList{"--", "--server"}, "unexpected argument '--server'"},
        Refusal{"ValueForAFlag", QStringList{"--background=yes"}, "--background"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFixture, LoopbackServersMayUsePlainHttp) {
  for (const char* address : {"http://127.0.0.1:1337/parse", "http://localhost:1337/", "http://[::1]:8080/",
                              "http://records.localhost:1337/", "http://127.0.0.2/"}) {
    const auto r = resolve(QStringList{QStringLiteral("--server"), QLatin1String(address)} + kRemoteKeys);
    EXPECT_EQ(r.action, SettingsResult::Action::Run) << address << ": " << r.message.toStdString();
  }
}

TEST_F(SettingsFixture, HelpAndVersionWinOverBrokenSettings) {
  // A configuration file that cannot be read is not read for them.
  ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/config/bedwise/bedwise.conf")));
  for (const QStringList& args :
       {QStringList{"--server", "http://x.example.org", "--help"}, QStringList{"-h"}, QStringList{"-platform", "-h"}}) {
    const auto r = resolve(args);
    EXPECT_EQ(r.action, SettingsResult::Action::ShowHelp) << args.join(' ').toStdString();
    EXPECT_TRUE(r.message.startsWith(QLatin1String("Usage: bedwise"))) << r.message.toStdString();
  }
  for (const QStringList& args : {QStringList{"--version"}, QStringList{"-v"}, QStringList{"--colour", "-v"}}) {
    const auto v = resolve(args);
    EXPECT_EQ(v.action, SettingsResult::Action::ShowVersion) << args.join(' ').toStdString();
    EXPECT_EQ(v.message, QStringLiteral("bedwise %1").arg(QStringLiteral(BEDWISE_VERSION)));
  }
}

TEST_F(SettingsFixture, WarningsFromTheConfigurationFileAreKeptWhenTheStartIsRefused) {
  writeConfig(QStringLiteral("colour = blue\nserver = http://records.example.org/\napp-id = A\nclient-key = K\n"));
  for (const QStringList& args : {QStringList{}, QStringList{"-platform", "xcb"}, QStringList{"--server"}}) {
    const auto r = resolve(args);
    EXPECT_EQ(r.action, SettingsResult::Action::Refuse) << args.join(' ').toStdString();
    ASSERT_EQ(r.warnings.size(), 1) << r.warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.warnings[0].contains(QLatin1String("unknown key 'colour'"))) << r.warnings[0].toStdString();
  }
}

TEST_F(SettingsFixture, BackgroundAndQuitAreFlagsOfTheLaunch) {
  const struct {
    QStringList args;
    bool background, quit;
  } cases[] = {
      {{}, false, false},
      {{"--background"}, true, false},
      {{"--quit"}, false, true},
      {{"--background", "--data-dir", "/tmp/elsewhere", "--quit"}, true, true},
  };
  for (const auto& c : cases) {
    const auto r = resolve(c.args);
    ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
    EXPECT_EQ(r.launch.background, c.background) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.launch.quit, c.quit) << c.args.join(' ').toStdString();
  }
  // A value that looks like an option is still the value.
  const auto r = resolve({QStringLiteral("--data-dir"), QStringLiteral("-odd-name")});
  ASSERT_EQ(r.action, SettingsResult::Action::Run) << r.message.toStdString();
  EXPECT_TRUE(r.settings.dataDirectory.endsWith(QLatin1String("/-odd-name"))) << r.settings.dataDirectory.toStdString();
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 0777;
}

bool isLettersAndDigits(const QString& s) {
  for (const QChar c : s)
    if (!(c.unicode() < 0x80 && c.isLetterOrNumber())) return false;
  return true;
}

TEST_F(SettingsFixture, EmbeddedCredentialsAreMadeOnceKeptPrivateAndReused) {
  DeploymentSettings s = resolve().settings;
  QString error;
  ASSERT_TRUE(ensureEmbeddedCredentials(s, &error)) << error.toStdString();
  EXPECT_EQ(s.applicationId.size(), kCredentialLength);
  EXPECT_EQ(s.clientKey.size(), kCredentialLength);
  EXPECT_TRUE(isLettersAndDigits(s.applicationId));
  EXPECT_TRUE(isLettersAndDigits(s.clientKey));
  EXPECT_NE(s.applicationId, s.clientKey);
  const QDir data(s.dataDirectory);
  EXPECT_EQ(modeOf(data.filePath(QStringLiteral("client-key"))), 0600u);
  EXPECT_EQ(modeOf(data.filePath(QStringLiteral("application-id"))), 0600u);
  EXPECT_EQ(modeOf(s.dataDirectory), 0700u);

  DeploymentSettings again = resolve().settings;
  ASSERT_TRUE(ensureEmbeddedCredentials(again, &error)) << error.toStdString();
  EXPECT_EQ(again.applicationId, s.applicationId);
  EXPECT_EQ(again.clientKey, s.clientKey);
}

TEST_F(SettingsFixture, ADamagedCredentialFileIsRefusedNotReplaced) {
  DeploymentSettings s = resolve().settings;
  QDir().mkpath(s.dataDirectory);
  QFile f(QDir(s.dataDirectory).filePath(QStringLiteral("client-key")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("short\n");
  f.close();
  QString error;
  EXPECT_FALSE(ensureEmbeddedCredentials(s, &error));
  EXPECT_TRUE(error.contains(QLatin1String("client-key"))) << error.toStdString();
  EXPECT_TRUE(s.clientKey.isEmpty());
}

TEST_F(SettingsFixture, TwoFirstStartsAtOnceAgreeOnTheCredentials) {
  // Each start reads what it finds or makes it; racing on a fresh directory, neither may fail
  // nor end up with credentials the other does not have.
  constexpr int kStarts = 8;
  std::vector<DeploymentSettings> settings(kStarts, resolve().settings);
  std::vector<QString> errors(kStarts);
  std::vector<char> ok(kStarts, 0);
  std::vector<std::thread> starts;
  starts.reserve(kStarts);
  for (int i = 0; i < kStarts; ++i)
    starts.emplace_back([&, i] { ok[i] = ensureEmbeddedCredentials(settings[i], &errors[i]); });
  for (auto& t : starts) t.join();
  for (int i = 0; i < kStarts; ++i) {
    ASSERT_TRUE(ok[i]) << errors[i].toStdString();
    EXPECT_EQ(settings[i].applicationId, settings[0].applicationId);
    EXPECT_EQ(settings[i].clientKey, settings[0].clientKey);
  }
  EXPECT_EQ(QDir(settings[0].dataDirectory).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "a temporary file was left behind";
}

TEST_F(SettingsFixture, AConfigurationFileThatCannotBeReadStopsTheStartNamingIt) {
  // A directory where the file belongs. (A file without read permission is the same failure, but
  // the tests may run as root, who reads it anyway.)
  const QString path = home.path() + QStringLiteral("/config/bedwise/bedwise.conf");
  ASSERT_TRUE(QDir().mkpath(path));
  const SettingsResult r = resolve();
  EXPECT_EQ(r.action, SettingsResult::Action::Refuse);
  EXPECT_TRUE(r.message.contains(path)) << r.message.toStdString();
}

}  // namespace
}  // namespace bedwise::app
