// Bedwise against a record service that accepts connections and never answers: the window comes
// up at once, the UI thread's event loop keeps running on time, the banner names the service, and
// everything carries on once the service answers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "LocalTime.h"
#include "TestHttpServer.h"
#include "app/MainWindow.h"
#include "app/ServiceBanner.h"
#include "app/Shell.h"
#include "platform/ActivityIndicator.h"

namespace bedwise::app {
namespace {

TEST(UnansweredService, TheWindowStaysResponsiveAndTheBannerNamesTheService) {
  testing::TestHttpServer service;
  service.hold();  // requests are taken and never answered, until release()
  QTemporaryDir home;
  DeploymentSettings settings;
  settings.serverAddress = QString::fromStdString(service.address());
  settings.applicationId = QStringLiteral("UnansweredAppId0123456789012345678901234");
  settings.clientKey = QStringLiteral("UnansweredKey01234567890123456789012345");
  settings.dataDirectory = home.path() + QStringLiteral("/data");
  settings.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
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

  QTRY_VERIFY_WITH_TIMEOUT(service.requestCount() >= 1, 10000);
  QTRY_VERIFY(window->activityIndicator()->isActive());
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
  QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 10000);
  QTest::mouseClick(window->tabButton(MainWindow::Home), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(window->homeScreen()->isEnabled(), 10000);
  EXPECT_LT(worstGap, 1000);
}

}  // namespace
}  // namespace bedwise::app
