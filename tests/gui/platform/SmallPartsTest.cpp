// The activity indicator, the alert, web addresses and the time picker.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

#include "LocalTime.h"
#include "platform/ActivityIndicator.h"
#include "platform/Alert.h"
#include "platform/Background.h"
#include "platform/OpenUrl.h"
#include "platform/TimePicker.h"
#include "tests/support/WaitFor.h"

namespace bedwise::platform {
namespace {

// Requests report their activity from their own threads; the window shows it on its own, through
// the one hop back to the UI thread.
class Activity {
 public:
  explicit Activity(ActivityIndicator* indicator) : indicator_(indicator) {}
  void tell(bool visible) {
    onUiThread(nullptr, [indicator = indicator_, visible] {
      if (indicator) indicator->setActive(visible);
    });
  }

 private:
  QPointer<ActivityIndicator> indicator_;
};

TEST(ActivityIndicator, FollowsRequestThreadsOnTheMainThreadAndSpins) {
  QWidget window;
  auto* indicator = new ActivityIndicator(&window);
  window.show();
  EXPECT_FALSE(indicator->isVisible());
  EXPECT_EQ(indicator->accessibleName(), "Network activity");

  Activity activity(indicator);
  std::thread request([&] { activity.tell(true); });
  request.join();
  EXPECT_FALSE(indicator->isActive());  // not from the request's thread
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return indicator->isActive(); }, 5000));
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->accessibleDescription(), "busy");
  const int angle = indicator->angle();
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return indicator->angle() != angle; }, 5000));

  std::thread([&] {
    activity.tell(false);
    activity.tell(true);
    activity.tell(false);
  }).join();
  // The last word wins: calls keep their order.
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return !indicator->isVisible(); }, 5000));
  QTest::qWait(20);
  EXPECT_FALSE(indicator->isActive());

  // After the indicator is gone a late call finds nothing to change, and nothing breaks.
  delete indicator;
  std::thread([&] { activity.tell(true); }).join();
  QTest::qWait(20);
}

TEST(Alert, ShowsTitleMessageAndOneClosingButtonWithoutBlocking) {
  QWidget window;
  window.show();
  QPointer<QMessageBox> box = showAlert(&window, "Alert", "Wake Up Time!");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle(), "Alert");
  EXPECT_EQ(box->text(), "Wake Up Time!");
  EXPECT_EQ(box->accessibleName(), "Alert");
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons().front()->text(), "OK");
  QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return box.isNull(); }, 5000));  // closed and deleted
}

TEST(OpenUrl, OnlyWebAddressesAreHandedToTheDesktop) {
  EXPECT_TRUE(isOpenableUrl(QUrl("https://example.org/why-sleep-matters")));
  EXPECT_TRUE(isOpenableUrl(QUrl("HTTP://example.org")));
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x", "https://", "",
                              "mailto:someone@example.org", "/usr/bin/xterm"}) {
    EXPECT_FALSE(isOpenableUrl(QUrl(refused))) << refused;
    EXPECT_FALSE(openUrl(QUrl(refused))) << refused;
  }
}

TEST(TimePicker, ThePickedTimeIsOnTheDayItKeeps) {
  testing::pinTimeZone("America/New_York");
  TimePicker picker;
  picker.setAccessibleName("Bedtime picker");
  picker.setDate(testing::localDate(2024, 3, 9, 21, 5, 40));
  EXPECT_EQ(picker.text(), "9:05 PM");
  EXPECT_EQ(picker.date(), testing::localDate(2024, 3, 9, 21, 5));
  picker.setFocus();
  picker.setCurrentSection(QDateTimeEdit::HourSection);
  for (int i = 0; i < 4; ++i) picker.stepBy(1);  // past midnight: the hour wraps, the day stays
  EXPECT_EQ(picker.text(), "1:05 AM");
  EXPECT_EQ(picker.date(), testing::localDate(2024, 3, 9, 1, 5));
  picker.setTime(QTime(23, 30));
  EXPECT_EQ(picker.date(), testing::localDate(2024, 3, 9, 23, 30));
  // The next day changes its offset from UTC; the kept day's local time is what counts.
  picker.setDate(testing::localDate(2024, 3, 10, 7, 0));
  EXPECT_EQ(picker.date(), testing::localDate(2024, 3, 10, 7, 0));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&picker)->text(QAccessible::Name), "Bedtime picker");
}

}  // namespace
}  // namespace bedwise::platform
