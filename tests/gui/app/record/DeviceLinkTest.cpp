// One record across two devices: two Bedwise instances with their own data directories on one
// bedwise-server. The second takes the first's code in Settings, checks it on the server, switches
// after the confirmation, and from then on both read and write the same record.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include "WaitFor.h"
#include "app/Shell.h"
#include "app/window/MainWindow.h"
#include "platform/Stepper.h"
#include "record/DeviceCode.h"
#include "record/SleepRecord.h"
#include "screens/home/ViewController.h"
#include "screens/settings/SettingsViewController.h"
#include "tests/unit/service/ServiceTestSupport.h"
#include "ui_SettingsViewController.h"
#include "ui_ViewController.h"

namespace bedwise::app {
namespace {

using screens::SettingsViewController;
using screens::ViewController;

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

class DeviceLinkTest : public ::testing::Test {
 protected:
  DeploymentSettings settingsFor(const char* device) {
    DeploymentSettings s;
    s.serverAddress = QString::fromStdString(server.address());
    s.applicationId = QString::fromLatin1(servicetest::kAppId);
    s.clientKey = QString::fromLatin1(servicetest::kClientKey);
    s.articleAddress = QStringLiteral("https://example.org/sleep");
    s.dataDirectory = QString::fromStdString(dir.path()) + QLatin1Char('/') + QLatin1String(device);
    return s;
  }
  // A screen fetches its record off the UI thread and takes taps once it has arrived.
  static bool loaded(QWidget* screen) {
    return screen && testing::waitFor([screen] { return screen->isEnabled(); }, 20000);
  }
  static SettingsViewController* openSettings(Shell& shell) {
    shell.window()->showTab(MainWindow::Settings);
    auto* screen = qobject_cast<SettingsViewController*>(shell.window()->currentScreen());
    EXPECT_TRUE(loaded(screen));
    return screen;
  }
  static ViewController* home(Shell& shell) {
    auto* screen = qobject_cast<ViewController*>(shell.window()->homeScreen());
    EXPECT_TRUE(loaded(screen));
    return screen;
  }

  servicetest::TempDir dir;
  servicetest::ServerProcess server{dir.path() + "/server"};
};

TEST_F(DeviceLinkTest, TwoInstancesLinkedByCodeSeeEachOthersSetUp) {
  QString error;
  Shell a(settingsFor("a"));
  ASSERT_TRUE(a.start(&error)) << error.toStdString();
  // The first device is set up: 7.5 hours wanted.
  ViewController* homeA = home(a);
  ASSERT_NE(homeA, nullptr);
  homeA->ui().wantStepper->setValue(7.5);
  homeA->calculatePushed();
  homeA->userRecord()->waitForSaves();

  Shell b(settingsFor("b"));
  ASSERT_TRUE(b.start(&error)) << error.toStdString();
  const std::string ownB = b.context().vendorIdentifier;
  ASSERT_NE(ownB, a.context().vendorIdentifier);
  EXPECT_EQ(record::readInt(home(b)->userRecord().get(), record::key::isSetUp), 0) << "b starts with its own record";

  // A shows its code, grouped for reading aloud.
  SettingsViewController* settingsA = openSettings(a);
  ASSERT_NE(settingsA, nullptr);
  EXPECT_TRUE(settingsA->ui().shareButton->isVisible());
  settingsA->ui().shareButton->click();
  const QString code = settingsA->ui().codeLabel->text();
  EXPECT_EQ(code.toStdString(), record::groupedDeviceCode(a.context().vendorIdentifier));

  // B takes it, the server has a record for it, and B switches after the confirmation.
  SettingsViewController* settingsB = openSettings(b);
  settingsB->ui().linkButton->click();
  ASSERT_TRUE(settingsB->ui().codeEdit->isVisible());
  settingsB->ui().codeEdit->setText(code.toLower());
  QSignalSpy checked(settingsB, &SettingsViewController::deviceCheckFinished);
  settingsB->ui().checkButton->click();
  ASSERT_TRUE(checked.wait(20000));
  ASSERT_NE(settingsB->confirmation(), nullptr) << settingsB->ui().linkStatusLabel->text().toStdString();
  settingsB->confirmation()->button(QMessageBox::Yes)->click();

  EXPECT_EQ(b.context().vendorIdentifier, a.context().vendorIdentifier);
  const QString dataB = b.settings().dataDirectory;
  EXPECT_EQ(readText(dataB + QStringLiteral("/vendor-identifier")).toStdString(), a.context().vendorIdentifier);
  const QStringList kept = QDir(dataB).entryList({QStringLiteral("vendor-identifier.before-*")});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readText(dataB + QLatin1Char('/') + kept[0]).toStdString(), ownB);
  EXPECT_TRUE(
      settingsB->ui().linkStatusLabel->text().contains(QString::fromStdString(record::groupedDeviceCode(ownB))));

  // B's home screen now shows A's set-up.
  ViewController* homeB = home(b);
  ASSERT_NE(homeB, nullptr);
  EXPECT_FLOAT_EQ(homeB->wantedSleepHours(), 7.5f);
  EXPECT_EQ(record::readInt(homeB->userRecord().get(), record::key::isSetUp), 1);

  // And what B saves, A sees.
  ASSERT_TRUE(loaded(settingsB));  // the switched schedule's record is shown
  settingsB->ui().snoozeStepper->setValue(12);
  settingsB->snoozeStepperPressed();
  settingsB->saveSettings();
  ASSERT_TRUE(loaded(settingsB));  // the fresh copy has arrived and its save is queued
  settingsB->waitForSaves();
  a.window()->showTab(MainWindow::Home);
  SettingsViewController* againA = openSettings(a);
  EXPECT_EQ(againA->ui().snoozeTimeLabel->text(), "12 mins");
}

TEST_F(DeviceLinkTest, CodesThatFindNothingLeaveTheDeviceAsItIs) {
  QString error;
  Shell b(settingsFor("b"));
  ASSERT_TRUE(b.start(&error)) << error.toStdString();
  const std::string own = b.context().vendorIdentifier;
  SettingsViewController* settings = openSettings(b);
  settings->ui().linkButton->click();
  const struct {
    QString typed;
    const char* says;
  } cases[] = {
      {QStringLiteral("1234"), "32 letters and digits"},
      {QString::fromStdString(record::groupedDeviceCode(own)), "this device's own code"},
      {QStringLiteral("FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"), "No schedule was found"},
  };
  for (const auto& c : cases) {
    settings->ui().codeEdit->setText(c.typed);
    QSignalSpy checked(settings, &SettingsViewController::deviceCheckFinished);
    settings->ui().checkButton->click();
    if (checked.isEmpty()) {
      ASSERT_TRUE(checked.wait(20000));
    }
    EXPECT_TRUE(settings->ui().linkStatusLabel->text().contains(QString::fromUtf8(c.says)))
        << settings->ui().linkStatusLabel->text().toStdString();
    EXPECT_EQ(settings->confirmation(), nullptr);
    EXPECT_EQ(b.context().vendorIdentifier, own);
  }
}

}  // namespace
}  // namespace bedwise::app
