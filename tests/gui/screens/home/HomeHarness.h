#pragma once
// The home screen on a real store (the embedded service on a temporary directory), a manual clock
// in a pinned time zone, and a real notification scheduler; the person's taps go through the widgets.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "platform/AnimatedImageView.h"
#include "platform/NotificationScheduler.h"
#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"
#include "record/SleepRecord.h"
#include "screens/home/ViewController.h"
#include "ui_ViewController.h"
#include "wire/Value.h"

// Readable failure messages for texts read from the widgets.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace bedwise::testing {

inline constexpr const char* kZone = "America/New_York";

// Monday 15 January 2024 in New York (no daylight-saving change within days of it).
inline Date onMonday(int hour, int minute, int second = 0) {
  pinTimeZone(kZone);
  return localDate(2024, 1, 15, hour, minute, second);
}
inline Date onTuesday(int hour, int minute, int second = 0) {
  pinTimeZone(kZone);
  return localDate(2024, 1, 16, hour, minute, second);
}
inline Date onWednesday(int hour, int minute, int second = 0) {
  pinTimeZone(kZone);
  return localDate(2024, 1, 17, hour, minute, second);
}

inline double secondsBetweenDates(Date a, Date b) { return secondsBetween(a, b); }

struct Histories {
  wire::Value bedtimes;
  wire::Value waketimes;
};

// Fourteen nights as a set-up seeds them: night i began (14 - i) days before `now` and lasted
// `hours` hours.
inline Histories nightsOf(Date now, double hours) {
  wire::Array beds, wakes;
  for (int i = 0; i < 14; ++i) {
    const Date bed = addSeconds(now, -86400.0 * (14 - i));
    beds.emplace_back(bed);
    wakes.emplace_back(addSeconds(bed, hours * 3600.0));
  }
  return {wire::Value::array(std::move(beds)), wire::Value::array(std::move(wakes))};
}

class HomeHarness {
 public:
  explicit HomeHarness(Date start) : fixture(start) {}

  // A record as stored by the first launch, with some keys replaced.
  void storeRecord(std::initializer_list<std::pair<const char*, wire::Value>> overrides = {}) {
    fixture.createRecord(overrides);
  }
  // A record set up with fourteen nights of `hours` and the given wanted sleep.
  void storeSetUpRecord(double hours, int wantHrs = 8,
                        std::initializer_list<std::pair<const char*, wire::Value>> more = {}) {
    const Histories h = nightsOf(fixture.clock.now(), hours);
    auto r = fixture.store->makeRecord(fixture.className());
    for (auto& [k, v] : record::firstLaunchValues()) r->writeKey(k, v);
    r->writeKey(record::key::isSetUp, wire::Value(1));
    r->writeKey(record::key::wantHrs, wire::Value(wantHrs));
    r->writeKey(record::key::bedtimes, h.bedtimes);
    r->writeKey(record::key::waketimes, h.waketimes);
    for (const auto& [k, v] : more) r->writeKey(k, v);
    r->queueSave();
    r->waitForSaves();
  }

  screens::ViewController& open() {
    screen = std::make_unique<screens::ViewController>(fixture.context);
    screen->resize(390, 844);
    screen->show();
    screen->viewDidLoad();
    return *screen;
  }

  // As after a relaunch: the screen's saves finish, a new screen loads the stored record.
  screens::ViewController& reopen() {
    if (screen && screen->userRecord()) screen->userRecord()->waitForSaves();
    screen.reset();
    return open();
  }

  Ui::ViewController& ui() { return screen->ui(); }

  // The record as the store now holds it, after the screen's saves have gone out.
  std::shared_ptr<store::StoredObject> saved() {
    if (screen && screen->userRecord()) screen->userRecord()->waitForSaves();
    return fixture.fetch();
  }

  std::vector<platform::LocalNotification> pending() const {
    return fixture.notifications->scheduledLocalNotifications();
  }
  std::vector<platform::LocalNotification> pendingWithBody(const std::string& body) const {
    std::vector<platform::LocalNotification> out;
    for (auto& n : pending())
      if (n.alertBody == body) out.push_back(n);
    return out;
  }

  // Which of the three views is on screen: "set-up", "home", "sleep", or "" when not exactly one.
  std::string shownView() {
    const bool setUp = !ui().setUpView->isHidden(), home = !ui().homeView->isHidden(),
               sleep = !ui().sleepView->isHidden();
    if (setUp + home + sleep != 1) return "";
    return setUp ? "set-up" : home ? "home" : "sleep";
  }

  // The person's taps.
  void stepTo(platform::Stepper* stepper, double target) {
    for (int guard = 0; stepper->value() < target && guard < 100; ++guard) stepper->incrementButton()->click();
    for (int guard = 0; stepper->value() > target && guard < 100; ++guard) stepper->decrementButton()->click();
    ASSERT_DOUBLE_EQ(stepper->value(), target);
  }
  void finishSetUp(double want, double usual) {
    stepTo(ui().wantStepper, want);
    stepTo(ui().getStepper, usual);
    ui().calculateButton->click();
  }
  void chooseSegment(int segment) {
    if (ui().timeChooser->sleepWakeController()->selectedSegmentIndex() != segment)
      ui().timeChooser->sleepWakeController()->segmentButton(segment)->click();
  }
  void confirmBedtime(int hour, int minute) {
    chooseSegment(0);
    ui().timeChooser->timeButton()->click();
    ASSERT_FALSE(ui().timeChooser->sleepTimePicker()->isHidden());
    ui().timeChooser->sleepTimePicker()->setTime(QTime(hour, minute));
    ui().timeChooser->setButton()->click();
  }
  void confirmWakeTime(int hour, int minute) {
    chooseSegment(1);
    ui().timeChooser->timeButton()->click();
    ASSERT_FALSE(ui().timeChooser->wakeTimePicker()->isHidden());
    ui().timeChooser->wakeTimePicker()->setTime(QTime(hour, minute));
    ui().timeChooser->setButton()->click();
  }

  void advance(int seconds) { fixture.clock.advance(platform::Millis{seconds * 1000LL}); }

  ScreenFixture fixture;
  std::unique_ptr<screens::ViewController> screen;
};

inline std::int64_t intOf(const std::shared_ptr<store::StoredObject>& r, const char* key) {
  return record::readInt(r.get(), key);
}
inline wire::ArrayRef arrayOf(const std::shared_ptr<store::StoredObject>& r, const char* key) {
  return record::readArray(r.get(), key);
}
inline Date dateOf(const wire::ArrayRef& a, std::size_t i) {
  const auto d = record::dateAt(a, i);
  EXPECT_TRUE(d.has_value()) << "entry " << i << " is not a date";
  return d.value_or(Date{});
}

}  // namespace bedwise::testing
