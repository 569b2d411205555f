/*
 * Tests a scheduler that keeps pending notifications in a JSON file and delivers them when a clock
 * reaches their fire date. In the fixture's tests a scheduler is built over a temporary folder,
 * the test moves a manual clock, and the delivery callback appends to a shared list that the
 * assertions read. Destroying a scheduler and starting another on the same folder stands for a
 * restart. The last test kills a real writer process instead and checks what the file still holds.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"

namespace bedwise::platform {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// 1'700'000'000'000 ms is 2023-11-14T22:13:20Z, so the dates in the JSON below can be read against
// it: 05:13:20 the next morning is kStart plus seven hours.
const Date kStart = dateFromMillis(1'700'000'000'000);

// The id stays empty because scheduleLocalNotification hands one back. The initialiser is
// positional and so depends on the field order of LocalNotification; the tag keeps its default.
LocalNotification wake(Date at, std::string body = "Wake Up Time!") {
  return LocalNotification{"", at, std::move(body), "Go To App", "alarm-clock-sound.caf", "Europe/Berlin"};
}

struct Delivered {
  std::string body;
  DeliveryKind kind;
  Date at;
};

class NotificationSchedulerTest : public ::testing::Test {
 protected:
  // The data folder does not exist yet: the scheduler makes it on its first write.
  QString dataDir() const { return dir.filePath("data/notifications"); }
  QString file() const { return dataDir() + "/notifications.json"; }

  // The callback holds the clock and the fixture by reference, so both must outlive the scheduler.
  // Several schedulers started in one test share the folder and the list.
  std::unique_ptr<NotificationScheduler> start(ManualClock& c) {
    auto s = std::make_unique<NotificationScheduler>(c, dataDir());
    s->setDelivery([this, &c](const LocalNotification& n, DeliveryKind kind) {
      delivered.push_back({n.alertBody, kind, c.now()});
    });
    return s;
  }

  QTemporaryDir dir;
  ManualClock clock{kStart};
  std::vector<Delivered> delivered;
};

TEST_F(NotificationSchedulerTest, PendingAreEarliestFirstCancellableAndSurviveARestart) {
  auto scheduler = start(clock);
  // Scheduled out of order, at nine hours, one, then two twice, so the order read back must come
  // from sorting and not from insertion. The last two share a fire date, which makes cancelling
  // one a check that removal goes by id.
  const std::string late = scheduler->scheduleLocalNotification(wake(kStart + hours{9}, "late"));
  const std::string early = scheduler->scheduleLocalNotification(wake(kStart + hours{1}, "early"));
  const std::string middle = scheduler->scheduleLocalNotification(wake(kStart + hours{2}, "middle"));
  const std::string twin = scheduler->scheduleLocalNotification(wake(kStart + hours{2}, "twin"));
  EXPECT_EQ(QUuid::fromString(QString::fromStdString(late)).isNull(), false);
  EXPECT_NE(late, early);

  scheduler->cancelLocalNotification(middle);
  scheduler->cancelLocalNotification(middle);  // stale: ignored
  scheduler->cancelLocalNotification("no-such-id");

  scheduler.reset();
  auto again = start(clock);
  const auto pending = again->scheduledLocalNotifications();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].id, early);
  EXPECT_EQ(pending[1].id, twin);
  EXPECT_EQ(pending[2].id, late);
  EXPECT_EQ(pending[2].fireDate, kStart + hours{9});
  EXPECT_EQ(pending[2].alertBody, "late");
  EXPECT_EQ(pending[2].alertAction, "Go To App");
  EXPECT_EQ(pending[2].soundName, "alarm-clock-sound.caf");
  EXPECT_EQ(pending[2].timeZone, "Europe/Berlin");
  EXPECT_TRUE(delivered.empty());
}

TEST_F(NotificationSchedulerTest, DeliversAtTheFireDateOnceAndForgetsIt) {
  auto scheduler = start(clock);
  // The odd 250 ms guards against rounding: a fire date cut to whole seconds would be delivered at
  // a time unequal to sleepTime.
  const Date sleepTime = kStart + minutes{90} + Millis{250};
  scheduler->scheduleLocalNotification(wake(sleepTime, "Sleep time"));
  scheduler->scheduleLocalNotification(wake(sleepTime - minutes{30}, "Less than 30 mins until bedtime!"));
  scheduler->deliverDue();
  EXPECT_TRUE(delivered.empty());

  clock.set(sleepTime - minutes{30} - Millis{1});
  EXPECT_TRUE(delivered.empty());
  // One call passes both fire dates. The recorded times are still thirty minutes apart, because
  // the manual clock runs its timers at their own moments on the way to the target.
  clock.set(sleepTime);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].body, "Less than 30 mins until bedtime!");
  EXPECT_EQ(delivered[0].at, sleepTime - minutes{30});
  EXPECT_EQ(delivered[0].kind, DeliveryKind::OnTime);
  EXPECT_EQ(delivered[1].body, "Sleep time");
  EXPECT_EQ(delivered[1].at, sleepTime);
  EXPECT_TRUE(scheduler->scheduledLocalNotifications().empty());
  // With nothing pending the scheduler must hold no timer; one left running would keep waking the
  // program for nothing.
  EXPECT_EQ(clock.activeTimerCount(), 0u);

  clock.advance(hours{24});
  EXPECT_EQ(delivered.size(), 2u);
  scheduler.reset();
  EXPECT_TRUE(start(clock)->scheduledLocalNotifications().empty());
}

TEST_F(NotificationSchedulerTest, WhatFellDueWhileNotRunningIsDeliveredAsMissed) {
  // Each temporary scheduler is destroyed at the end of its statement. The second loads what the
  // first stored and adds to it, so the file ends up with both entries.
  start(clock)->scheduleLocalNotification(wake(kStart + hours{1}, "Sleep time"));
  start(clock)->scheduleLocalNotification(wake(kStart + hours{8}, "Wake Up Time!"));
  ManualClock later{kStart + hours{3}};  // the program was closed for three hours
  auto scheduler = start(later);
  EXPECT_TRUE(delivered.empty());  // nothing before the app asks
  later.suspend(minutes{1});       // not even on a jump of the clock
  EXPECT_TRUE(delivered.empty());
  // The clock stands at three hours and one minute, so the one-hour entry is two hours and one
  // minute late and counts as Missed; the eight-hour entry is still ahead and stays pending.
  scheduler->deliverDue();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].body, "Sleep time");
  EXPECT_EQ(delivered[0].kind, DeliveryKind::Missed);
  later.set(kStart + hours{8});
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].body, "Wake Up Time!");
  EXPECT_EQ(delivered[1].kind, DeliveryKind::OnTime);
  EXPECT_EQ(delivered[1].at, kStart + hours{8});
}

TEST_F(NotificationSchedulerTest, ADeliveryMayScheduleTheNextOne) {
  auto scheduler = start(clock);
  // Replaces the callback from start(). It calls back into the scheduler during a delivery, so the
  // scheduler must tolerate its pending list changing at that point.
  scheduler->setDelivery([&](const LocalNotification& n, DeliveryKind kind) {
    delivered.push_back({n.alertBody, kind, clock.now()});
    // The size is tested after the push, so the first two deliveries schedule another and the
    // third ends the chain: 10 s, 5 min 10 s, 10 min 10 s.
    if (delivered.size() < 3) scheduler->scheduleLocalNotification(wake(clock.now() + minutes{5}, "snooze"));
  });
  scheduler->scheduleLocalNotification(wake(kStart + seconds{10}));
  clock.advance(hours{1});
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[2].at, kStart + seconds{10} + minutes{10});
  EXPECT_TRUE(scheduler->scheduledLocalNotifications().empty());
}

// The machine slept through the fire date: the wake is a jump of the clock, and what fell due is
// delivered at it (not at the next of the scheduler's minute-long waits), as late as it is.
struct Lateness {
  const char* name;
  Millis late;
  DeliveryKind kind;
};

class AfterASuspend : public NotificationSchedulerTest, public ::testing::WithParamInterface<Lateness> {};

TEST_P(AfterASuspend, WhatFellDueIsDeliveredAtTheWakeAsLateAsItIs) {
  auto scheduler = start(clock);
  const Date due = kStart + hours{1};
  scheduler->scheduleLocalNotification(wake(due));
  scheduler->scheduleLocalNotification(wake(due + hours{24}, "tomorrow"));
  // The clock halts a minute short and then sleeps over the fire date. For TenMinutes the suspend
  // lasts eleven minutes and ends at due plus ten.
  clock.set(due - minutes{1});
  clock.suspend(minutes{1} + GetParam().late);

  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].body, "Wake Up Time!");
  EXPECT_EQ(delivered[0].kind, GetParam().kind);
  EXPECT_EQ(delivered[0].at, due + GetParam().late);
  // The next one is still waited for, and comes on time.
  clock.set(due + hours{24});
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].kind, DeliveryKind::OnTime);
  EXPECT_EQ(delivered[1].at, due + hours{24});
}

// The cases sit on both sides of the limits: 59 seconds is still OnTime and 60 is Late, 29 minutes
// is Late and 31 is Missed. The longest, seven hours, ends well before tomorrow's entry.
INSTANTIATE_TEST_SUITE_P(Lateness, AfterASuspend,
                         ::testing::Values(Lateness{"AtTheFireDate", Millis{0}, DeliveryKind::OnTime},
                                           Lateness{"FiftyNineSeconds", seconds{59}, DeliveryKind::OnTime},
                                           Lateness{"AMinute", seconds{60}, DeliveryKind::Late},
                                           Lateness{"TenMinutes", minutes{10}, DeliveryKind::Late},
                                           Lateness{"TwentyNineMinutes", minutes{29}, DeliveryKind::Late},
                                           Lateness{"ThirtyOneMinutes", minutes{31}, DeliveryKind::Missed},
                                           Lateness{"SevenHours", hours{7}, DeliveryKind::Missed}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clock set back an hour: the fire date is on the new clock, not an hour of waiting away.
TEST_F(NotificationSchedulerTest, AClockSetBackDeliversAtTheFireDateOnTheNewClock) {
  auto scheduler = start(clock);
  scheduler->scheduleLocalNotification(wake(kStart + minutes{10}));
  clock.jumpTo(kStart - hours{1});
  // The clock ends up fifty minutes before kStart. A scheduler that simply waited out the original
  // ten minutes would fire here, an hour early.
  clock.advance(minutes{10});
  EXPECT_TRUE(delivered.empty());
  clock.set(kStart + minutes{10} - Millis{1});
  EXPECT_TRUE(delivered.empty());
  clock.set(kStart + minutes{10});
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].kind, DeliveryKind::OnTime);
  EXPECT_EQ(delivered[0].at, kStart + minutes{10});
}

TEST_F(NotificationSchedulerTest, TheTagIsKeptAndAFileWithoutTagsStillLoads) {
  ASSERT_TRUE(QDir().mkpath(dataDir()));
  {
    // As an earlier Bedwise wrote it, before notifications had tags.
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": 1, "notifications": [{"id": "A", "fireDate": "2023-11-15T05:13:20.000Z",
                "alertBody": "Wake Up Time!", "alertAction": "Go To App", "soundName": "alarm-clock-sound.caf",
                "timeZone": "Europe/Berlin"}]})");
  }
  auto scheduler = start(clock);
  LocalNotification snoozed = wake(kStart + hours{1}, "snoozed");
  snoozed.tag = "snooze";
  scheduler->scheduleLocalNotification(snoozed);
  scheduler.reset();

  const auto pending = start(clock)->scheduledLocalNotifications();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].alertBody, "snoozed");
  EXPECT_EQ(pending[0].tag, "snooze");
  EXPECT_EQ(pending[1].id, "A");
  EXPECT_EQ(pending[1].soundName, "alarm-clock-sound.caf");
  EXPECT_EQ(pending[1].tag, "");
  EXPECT_FALSE(QFile::exists(file() + ".bak"));
}

class UnreadableFile : public NotificationSchedulerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableFile, StartsEmptyKeepsTheFileAsideAndWorksOn) {
  ASSERT_TRUE(QDir().mkpath(dataDir()));
  const QByteArray bad = GetParam();
  {
    // The inner block closes the file, so its bytes are written out before the scheduler opens it.
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
  }
  auto scheduler = start(clock);
  EXPECT_TRUE(scheduler->scheduledLocalNotifications().empty());
  QFile kept(file() + ".bak");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), bad);

  scheduler->scheduleLocalNotification(wake(kStart + hours{1}));
  scheduler.reset();
  EXPECT_EQ(start(clock)->scheduledLocalNotifications().size(), 1u);
}

// One bad entry condemns the whole file: in the duplicate-id case both entries are well formed
// alone, yet the scheduler must start with nothing. Other cases give a field the wrong JSON type,
// an unparsable date or an unexpected format number.
INSTANTIATE_TEST_SUITE_P(
    Contents, UnreadableFile,
    ::testing::Values("", "not json at all", "[]", "{\"format\":1}", "{\"format\":2,\"notifications\":[]}",
                      "{\"format\":1,\"notifications\":[{\"id\":5,\"fireDate\":\"2023-11-14T22:13:20.000Z\"}]}",
                      "{\"format\":1,\"notifications\":[{\"id\":\"A\",\"fireDate\":\"yesterday\"}]}",
                      "{\"format\":1,\"notifications\":[{\"id\":\"A\",\"fireDate\":\"2023-11-14T22:13:20.000Z\"},"
                      "{\"id\":\"A\",\"fireDate\":\"2023-11-14T22:13:20.000Z\"}]}",
                      "{\"format\":1,\"notifications\":[{\"id\":\"A\",\"fireDate\":\"2023-11-14T22:13:20.000Z\","
                      "\"alertBody\":[1]}]}",
                      "{\"format\":1,\"notifications\":[{\"id\":\"A\",\"fireDate\":\"2023-11-14T22:13:20.000Z\","
                      "\"tag\":7}]}"));

}  // namespace
}  // namespace bedwise::platform

namespace bedwise::platform {
namespace {

// A writer killed with SIGKILL at scattered moments while it rewrites the pending notifications
// (large entries, so that a kill often lands inside a write): the next start reads the file whole,
// with every notification whose scheduling had returned.
TEST(NotificationSchedulerKillTest, AKillDuringAWriteLosesNothingThatWasScheduled) {
  QTemporaryDir dir;
  const QString data = dir.filePath("notifications");
  std::size_t keptBefore = 0;
  for (int round = 0; round < 24; ++round) {
    QProcess writer;
    writer.start(QStringLiteral(NOTIFICATION_WRITER), {data});
    ASSERT_TRUE(writer.waitForStarted(5000));
    // Waits for the first output, so the kill cannot land before the writer has got going.
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    // 7 and 23 share no factor, so rounds 0 to 22 use each delay from 0 to 22 ms once (0, 7, 14,
    // 21, 5, ...) and round 23 is back at 0.
    QThread::msleep(static_cast<unsigned long>((round * 7) % 23));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(5000));
    const QStringList confirmed = QString::fromLatin1(writer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    EXPECT_FALSE(QFile::exists(data + "/notifications.json.bak")) << "unreadable after the kill in round " << round;
    ManualClock clock(dateFromMillis(1'700'000'000'000));
    NotificationScheduler reader(clock, data);
    std::set<std::string> pending;
    for (const auto& n : reader.scheduledLocalNotifications()) pending.insert(n.id);
    for (const QString& id : confirmed) EXPECT_EQ(pending.count(id.toStdString()), 1u) << id.toStdString();
    // At least, not exactly: the kill may fall after an entry is stored but before its id is
    // printed.
    EXPECT_GE(pending.size(), keptBefore + static_cast<std::size_t>(confirmed.size()));
    keptBefore = pending.size();
    EXPECT_TRUE(QDir(data).entryList({"*.tmp-*"}, QDir::Files).isEmpty());
    // Later rounds build on the same folder, so a failure could repeat in them.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace bedwise::platform
