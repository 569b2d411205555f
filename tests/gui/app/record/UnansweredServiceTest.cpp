// Bedwise against a record service that accepts connections and never answers: the window comes
// up at once, the UI thread's event loop keeps running on time, the banner names the service, and
// everything carries on once the service answers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LocalTime.h"
#include "TestHttpServer.h"
#include "app/Shell.h"
#include "app/record/RecordConnection.h"
#include "app/start/QuitSignals.h"
#include "app/window/MainWindow.h"
#include "app/window/ServiceBanner.h"
#include "platform/ActivityIndicator.h"
#include "screens/home/ViewController.h"
#include "store/BackendClient.h"
#include "tests/support/WaitFor.h"

namespace bedwise::app {
namespace {

// Bedwise on the test's service, with its data in `home`.
DeploymentSettings settingsFor(const testing::TestHttpServer& service, const QTemporaryDir& home) {
  DeploymentSettings settings;
  settings.serverAddress = QString::fromStdString(service.address());
  settings.applicationId = QStringLiteral("UnansweredAppId0123456789012345678901234");
  settings.clientKey = QStringLiteral("UnansweredKey01234567890123456789012345");
  settings.dataDirectory = home.path() + QStringLiteral("/data");
  settings.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
  return settings;
}

TEST(UnansweredService, TheWindowStaysResponsiveAndTheBannerNamesTheService) {
  testing::TestHttpServer service;
  service.hold();  // requests are taken and never answered, until release()
  QTemporaryDir home;
  const DeploymentSettings settings = settingsFor(service, home);
  testing::pinTimeZone("America/New_York");
  platform::ManualClock clock(testing::localDate(2024, 3, 4, 21, 0));

  Shell shell(settings, nullptr, &clock);
  QString error;
  QElapsedTimer started;
  started.start();
  ASSERT_TRUE(shell.start(&error)) << error.toStdString();
  // A start that waited for the count would take the transport's whole time-out (60 s) or more.
  EXPECT_LT(started.elapsed(), 10000);
  MainWindow* window = shell.window();
  ASSERT_TRUE(window->isVisible());

  // A timer on the UI thread, measured throughout.
  QElapsedTimer since;
  qint64 last = 0, worstGap = 0;
  int ticks = 0;
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = since.elapsed();
    worstGap = std::max(worstGap, now - last);
    last = now;
    ++ticks;
  });
  since.start();
  tick.start();

  ASSERT_TRUE(bedwise::testing::waitFor([&] { return service.requestCount() >= 1; }, 10000));
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return window->activityIndicator()->isActive(); }, 5000));
  EXPECT_FALSE(window->homeScreen()->isEnabled()) << "the home screen took taps before its record was known";
  ServiceBanner* banner = shell.serviceBanner();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());
  clock.advance(ServiceBanner::kNotAnsweringAfter + platform::Millis(1));
  EXPECT_TRUE(banner->isVisible());
  const QString host = QStringLiteral("127.0.0.1:%1").arg(service.port());
  EXPECT_TRUE(banner->text().contains(host)) << banner->text().toStdString();
  EXPECT_FALSE(banner->accessibleName().isEmpty());
  EXPECT_EQ(banner->accessibleDescription(), banner->text());

  // Other screens open while the count hangs; their own fetches wait, the window does not.
  QTest::mouseClick(window->tabButton(MainWindow::Settings), Qt::LeftButton);
  EXPECT_EQ(window->currentTab(), MainWindow::Settings);
  QTest::mouseClick(window->tabButton(MainWindow::Week), Qt::LeftButton);
  EXPECT_EQ(window->currentTab(), MainWindow::Week);
  QTest::qWait(1000);
  EXPECT_GE(ticks, 20);
  EXPECT_LT(worstGap, 1000) << "the UI thread stood still for " << worstGap << " ms";

  // The service answers at last: the banner goes and the home screen loads (the count says the
  // record exists, the find gives none: the screen works without one).
  service.setDefaultReply({200, R"({"results":[],"count":1})"});
  service.release();
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return !banner->isVisible(); }, 10000));
  QTest::mouseClick(window->tabButton(MainWindow::Home), Qt::LeftButton);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return window->homeScreen()->isEnabled(); }, 10000));
  EXPECT_LT(worstGap, 1000);
}

// What the banner says after a run of notices and activity, and whether it shows.
struct BannerCase {
  const char* name;
  std::vector<std::function<void(ServiceBanner&, platform::ManualClock&)>> steps;
  const char* text;  // empty: hidden
};
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

using Kind = store::ServiceNotice::Kind;
auto notice(Kind kind, const std::string& detail = {}) {
  return [kind, detail](ServiceBanner& b, platform::ManualClock&) { b.notice({kind, detail}); };
}
auto busy(bool underWay) {
  return [underWay](ServiceBanner& b, platform::ManualClock&) { b.activityChanged(underWay); };
}
auto later(int ms) {
  return [ms](ServiceBanner&, platform::ManualClock& c) { c.advance(platform::Millis(ms)); };
}

constexpr const char* kCantReach =
    "Can't reach the record service at 127.0.0.1:8080. Changes are kept on this device and saved when the service "
    "answers.";
constexpr const char* kNotAnswering =
    "The record service at 127.0.0.1:8080 is not answering. Changes are kept on this device and saved when the "
    "service answers.";
constexpr const char* kSaveFailed =
    "A change could not be saved to the record service at 127.0.0.1:8080 (The object is too large). It is kept on "
    "this device and sent again with the next change.";
constexpr const char* kUntrusted = "The record service's certificate is not trusted: self-signed certificate";
constexpr const char* kOverwrote = "Another device had changed tonight's times too; the change made here replaced it.";

class BannerTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerTest, SaysWhatTheServiceLastDidAndGoesWhenItAnswers) {
  platform::ManualClock clock;
  ServiceBanner banner(serviceDisplayName(QStringLiteral("http://127.0.0.1:8080/parse")), clock);
  for (const auto& step : GetParam().steps) step(banner, clock);
  const QString expected = QString::fromUtf8(GetParam().text);
  EXPECT_EQ(banner.isHidden(), expected.isEmpty());
  if (!expected.isEmpty()) {
    EXPECT_EQ(banner.text(), expected);
    EXPECT_EQ(banner.accessibleDescription(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Notices, BannerTest,
    ::testing::Values(BannerCase{"nothingYet", {}, ""},
                      BannerCase{"unreachable", {notice(Kind::Unreachable, "Couldn't connect")}, kCantReach},
                      BannerCase{"unreachableThenAnswered", {notice(Kind::Unreachable), notice(Kind::Answered)}, ""},
                      BannerCase{"saveFailedStaysThroughRetries",
                                 {notice(Kind::SaveFailed, "The object is too large"), notice(Kind::Unreachable)},
                                 kSaveFailed},
                      BannerCase{"saveFailedThenAnswered", {notice(Kind::SaveFailed, "x"), notice(Kind::Answered)}, ""},
                      BannerCase{"requestUnderWayTenSeconds", {busy(true), later(10001)}, kNotAnswering},
                      BannerCase{"requestUnderWayNineSeconds", {busy(true), later(9000)}, ""},
                      BannerCase{"requestAnsweredInTime", {busy(true), later(5000), busy(false), later(10000)}, ""},
                      BannerCase{"notAnsweringThenAnswered", {busy(true), later(10001), notice(Kind::Answered)}, ""},
                      // A certificate problem is not an unreachable service, and a retry does not hide it.
                      BannerCase{"untrusted",
                                 {notice(Kind::Untrusted, "self-signed certificate"), notice(Kind::Unreachable)},
                                 kUntrusted},
                      // Word of a merge outlives the answer to the save it came with, for a while.
                      BannerCase{"overwroteStaysAfterTheAnswer",
                                 {notice(Kind::Overwrote, "tonight's times"), notice(Kind::Answered), later(14000)},
                                 kOverwrote},
                      BannerCase{"overwroteGoes", {notice(Kind::Overwrote, "tonight's times"), later(15001)}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceName, NamesTheHostAndPortOrTheBuiltInService) {
  EXPECT_EQ(serviceDisplayName(QString()), "the built-in record service");
  EXPECT_EQ(serviceDisplayName(QStringLiteral("https://records.example.org/parse")),
            "the record service at records.example.org");
  EXPECT_EQ(serviceDisplayName(QStringLiteral("http://10.0.0.2:1337/parse")), "the record service at 10.0.0.2:1337");
}

// Bedwise on a service whose record is not set up yet, shown, with whatever showing it saved (a
// history put right) already in; a test then holds the service so that the next saves wait.
class QuittingWithSavesPending : public ::testing::Test {
 protected:
  static Date evening() {
    testing::pinTimeZone("America/New_York");
    return testing::localDate(2024, 3, 4, 21, 0);
  }
  void SetUp() override {
    // The count finds the record, the find gives one not yet set up.
    service.enqueue({200, R"({"results":[],"count":1})"});
    service.setDefaultReply({200, R"({"results":[{"objectId":"Rec0000001","isSetUp":0,"wantHrs":8,"wantMins":0}]})"});
    settings = settingsFor(service, home);
    shell = std::make_unique<Shell>(settings, nullptr, &clock);
    QString error;
    ASSERT_TRUE(shell->start(&error)) << error.toStdString();
    homeScreen = qobject_cast<screens::ViewController*>(shell->window()->homeScreen());
    ASSERT_NE(homeScreen, nullptr);
    ASSERT_TRUE(bedwise::testing::waitFor(
        [&] { return homeScreen->isEnabled() && homeScreen->userRecord() && shell->unsavedChangesText().isEmpty(); },
        10000));
  }

  testing::TestHttpServer service;
  QTemporaryDir home;
  DeploymentSettings settings;
  platform::ManualClock clock{evening()};
  std::unique_ptr<Shell> shell;
  screens::ViewController* homeScreen = nullptr;
};

TEST_F(QuittingWithSavesPending, SaysWhatIsLostInThePersonsWords) {
  service.hold();
  homeScreen->calculatePushed();  // the set-up: wanted sleep, history, debt, set-up flag
  // What a quit now would say: nothing is lost, the changes wait in the journal.
  const QString unsent = shell->unsavedChangesText();
  const QString host = QStringLiteral("127.0.0.1:%1").arg(service.port());
  EXPECT_TRUE(unsent.startsWith(QStringLiteral("These changes have not reached the record service at ") + host))
      << unsent.toStdString();
  EXPECT_TRUE(unsent.contains(QStringLiteral("They are kept on this device"))) << unsent.toStdString();
  for (const char* what : {"wanted sleep", "sleep history", "sleep debt", "set-up"})
    EXPECT_TRUE(unsent.contains(QString::fromLatin1(what))) << what << ": " << unsent.toStdString();
  EXPECT_FALSE(unsent.contains(QStringLiteral("isSetUp"))) << "a key name reached the person";

  service.release();
  EXPECT_TRUE(shell->finishSaves(10000));
  EXPECT_TRUE(shell->unsavedChangesText().isEmpty()) << "nothing is lost once the saves are in";
}

// A logout (SIGTERM) while a save cannot get through: the quit takes the same path as Quit, and the
// change is in the journal on disk when the process leaves, for the next start to send.
TEST_F(QuittingWithSavesPending, SigtermKeepsTheUnsentChangesInTheJournal) {
  QuitSignals quitSignals;
  QObject::connect(&quitSignals, &QuitSignals::received, shell.get(), &Shell::quitOnSignal);
  service.hold();
  homeScreen->calculatePushed();
  int received = 0;
  QObject::connect(&quitSignals, &QuitSignals::received, [&](int signal) { received = signal; });
  ::raise(SIGTERM);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return received == SIGTERM; }, 5000)) << "the signal never arrived";
  EXPECT_FALSE(shell->finishSaves(300)) << "the held save cannot have finished";
  const QString journal = settings.dataDirectory + QLatin1Char('/') + QLatin1String(kJournalFileName);
  QFile file(journal);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << journal.toStdString();
  const QByteArray text = file.readAll();
  for (const char* key : {"\"isSetUp\"", "\"wantHrs\"", "\"bedtimes\"", "\"sleepDebt\""})
    EXPECT_TRUE(text.contains(key)) << key << " not in " << text.toStdString();
  service.release();
}

}  // namespace
}  // namespace bedwise::app
