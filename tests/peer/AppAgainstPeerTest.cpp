// Bedwise itself against parse-server: the program's first launch makes the device record, the
// set-up on the home screen writes fourteen nights, and a relaunch shows the home view with the
// same sleep debt. Real widgets under the offscreen platform, the real store over libcurl.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "PeerEnvironment.h"
#include "RawHttp.h"
#include "app/Shell.h"
#include "app/start/DeploymentSettings.h"
#include "app/window/MainWindow.h"
#include "platform/DeviceIdentity.h"
#include "platform/Stepper.h"
#include "record/SleepRecord.h"
#include "screens/home/ViewController.h"
#include "ui_ViewController.h"

namespace bedwise::peer {
namespace {

using nlohmann::json;

// Both ways of launching, as a child program and inside this process, are given the same dataDir_.
// The vendor identifier is worked out from that directory and the class name from the identifier,
// so the launches of one test meet on one device record.
class AppAgainstPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    BEDWISE_REQUIRE_PEER();
    char dir[] = "/tmp/bedwise-app-peer.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so dir has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    dataDir_ = root_ + "/data";
  }
  // googletest calls this even when SetUp stopped early. root_ is then still empty, and the check
  // keeps remove_all from being handed an empty path.
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  // The program as a person starts it, pointed at the peer; it quits after its first frame.
  int launchProgram() {
    ChildProcess app(
        {BEDWISE_APP_PATH, "--server", peer().url, "--app-id", peer().appId, "--client-key", peer().clientKey,
         "--data-dir", dataDir_},
        {"QT_QPA_PLATFORM=offscreen", "BEDWISE_EXIT_AT_FIRST_PAINT=1", "XDG_CONFIG_HOME=" + root_ + "/config",
         "XDG_DATA_HOME=" + root_ + "/xdg-data", "XDG_RUNTIME_DIR=" + root_},
        root_ + "/bedwise.log");
    // A program that did not start and one that ran out of time both give -1, so the caller's
    // comparison with 0 catches either.
    if (!app.started()) return -1;
    return app.wait(std::chrono::seconds(90));
  }

  // A launch inside this process, so the screens can be reached.
  std::unique_ptr<app::Shell> launchShell() {
    // These settings repeat what launchProgram passes on the command line. If the data directory
    // differed, the shell would work on another device's record.
    app::DeploymentSettings settings;
    settings.serverAddress = QString::fromStdString(peer().url);
    settings.applicationId = QString::fromStdString(peer().appId);
    settings.clientKey = QString::fromStdString(peer().clientKey);
    settings.articleAddress = QString::fromLatin1(app::kDefaultArticleAddress);
    settings.dataDirectory = QString::fromStdString(dataDir_);
    auto shell = std::make_unique<app::Shell>(settings);
    QString error;
    if (!shell->start(&error)) {
      ADD_FAILURE() << "the shell did not start: " << error.toStdString();
      return nullptr;
    }
    // The window comes up at once; the home screen takes taps once its record has arrived.
    QWidget* home = shell->window()->homeScreen();
    // The record arrives through the event loop, so the wait has to process events rather than
    // sleep. It goes round in steps of up to 50 ms and gives up after 30 seconds.
    for (QDeadlineTimer loaded(30000); !home->isEnabled() && !loaded.hasExpired();)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!home->isEnabled()) ADD_FAILURE() << "the home screen's record did not arrive";
    return shell;
  }

  // Gives null when the home screen is of another type, which is why callers assert on the result
  // before using it.
  static screens::ViewController* homeOf(app::Shell& shell) {
    return qobject_cast<screens::ViewController*>(shell.window()->homeScreen());
  }

  // Derived from the data directory in the test itself, so the peer can be asked about the record
  // without going through the running program.
  std::string className() const {
    return record::classNameForVendorIdentifier(
        platform::vendorIdentifier(QString::fromStdString(dataDir_)).toStdString());
  }

  // An answer that is not JSON becomes a null value. Looking up "results" in it gives null again,
  // whose size is 0, so the caller's size check fails instead of the lookup throwing.
  json peerAnswer(const std::string& body) {
    auto r = rawRequest(peer().host, peer().port, "POST", "/1/classes/" + className(),
                        protocolHeaders(peer().appId, peer().clientKey), body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value_or(json());
  }
  // A limit of 10 rather than 1 lets an unwanted second record show up in the size checks.
  json peerRecords() { return peerAnswer(R"({"limit":"10","_method":"GET"})")["results"]; }

  std::string root_, dataDir_;
};

TEST_F(AppAgainstPeer, LaunchMakesTheRecordSetUpWritesFourteenNightsRelaunchKeepsTheDebt) {
  ASSERT_EQ(launchProgram(), 0) << readFile(root_ + "/bedwise.log");
  json records = peerRecords();
  ASSERT_EQ(records.size(), 1u) << "the first launch should make exactly one device record: " << records.dump();
  // Fourteen keys come from the program; the other three are objectId, createdAt and updatedAt,
  // which the service adds.
  EXPECT_EQ(records[0].size(), 14u + 3u) << records[0].dump();
  EXPECT_EQ(records[0]["isSetUp"], 0);
  EXPECT_EQ(records[0]["alarms"].size(), 7u);

  // Kept outside the block below, because the first shell is destroyed at its end and the relaunch
  // is compared with these values.
  float debt = 0;
  QString debtText;
  {
    auto shell = launchShell();
    ASSERT_TRUE(shell);
    auto* home = homeOf(*shell);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->userRecord(), nullptr) << "the home screen found no record on the peer";
    ASSERT_FALSE(home->ui().setUpView->isHidden()) << "a record not yet set up shows the set-up view";
    // Less usual sleep than wanted, so the debt that must survive the relaunch is not zero.
    const double wanted = home->ui().wantStepper->value();
    // Steps down until usual sleep is more than an hour under the wanted sleep: with 8.0 wanted,
    // it stops at the first value below 7.0. The check against the minimum ends the loop when the
    // stepper can go no lower.
    while (home->ui().getStepper->value() >= wanted - 1.0 &&
           home->ui().getStepper->value() > home->ui().getStepper->minimum()) {
      QTest::mouseClick(home->ui().getStepper->decrementButton(), Qt::LeftButton);
    }
    QTest::mouseClick(home->ui().calculateButton, Qt::LeftButton);
    EXPECT_FALSE(home->ui().homeView->isHidden());
    debt = home->sleepDebtHours();
    EXPECT_LT(debt, 0.0f) << "usual sleep below the wanted sleep leaves a debt";
    debtText = home->ui().debtLabel->text();
    // The peer is read right after this block, so the saves must have reached it before the shell
    // goes away.
    ASSERT_TRUE(shell->finishSaves(20000)) << "the set-up's saves did not finish";
  }

  records = peerRecords();
  ASSERT_EQ(records.size(), 1u) << "the set-up must update the record, not add one: " << records.dump();
  const json& held = records[0];
  EXPECT_EQ(held["isSetUp"], 1);
  for (const char* history : {record::key::bedtimes, record::key::waketimes}) {
    ASSERT_EQ(held[history].size(), 14u) << history << ": " << held.dump();
    for (const auto& night : held[history]) EXPECT_EQ(night.value("__type", ""), "Date") << night.dump();
  }
  // A whole-number debt may come back as a JSON integer, so either kind of number is accepted. The
  // assertion comes first because get<float> throws on other types.
  ASSERT_TRUE(held["sleepDebt"].is_number()) << held.dump();
  EXPECT_FLOAT_EQ(held["sleepDebt"].get<float>(), debt);

  // The second shell starts after the first has been destroyed, so what it shows has to come from
  // stored data and not from the first shell's memory.
  auto shell = launchShell();
  ASSERT_TRUE(shell);
  auto* home = homeOf(*shell);
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->ui().setUpView->isHidden()) << "a relaunch after the set-up must not ask again";
  EXPECT_FALSE(home->ui().homeView->isHidden());
  EXPECT_FLOAT_EQ(home->sleepDebtHours(), debt);
  EXPECT_EQ(home->ui().debtLabel->text().toStdString(), debtText.toStdString());
  shell->finishSaves(20000);
}

}  // namespace
}  // namespace bedwise::peer

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef BEDWISE_TEST_MODULE_DIR
  // A module directory already named in the environment wins over the built-in one.
  if (qgetenv("BEDWISE_MODULE_DIR").isEmpty()) qputenv("BEDWISE_MODULE_DIR", BEDWISE_TEST_MODULE_DIR);
#endif
  // Widgets need this object to exist first. It also takes Qt's own options out of argv before
  // googletest parses the rest.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new bedwise::peer::PeerEnvironment);
  return RUN_ALL_TESTS();
}
