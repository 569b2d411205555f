#pragma once
// Shared pieces of the screen tests: a real store on the embedded service in a pinned time zone,
// records with odd values, and what a person does with the controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTimeEdit>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "record/SleepRecord.h"
#include "wire/Value.h"

namespace bedwise::testing {

inline constexpr const char* kScreensZone = "Europe/Berlin";

// Wednesday 10 January 2024, 20:00 in Berlin: no clock change within days of it.
inline Date screensStart() {
  pinTimeZone(kScreensZone);
  return localDate(2024, 1, 10, 20, 0);
}

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() : fx(screensStart()) {}

  // The stored record with the first-launch values, some replaced and some keys left out.
  void storeRecord(std::initializer_list<std::pair<const char*, wire::Value>> overrides,
                   const std::set<std::string>& without = {}) {
    auto r = fx.store->makeRecord(fx.className());
    for (auto& [k, v] : record::firstLaunchValues())
      if (!without.count(k)) r->writeKey(k, v);
    for (const auto& [k, v] : overrides) r->writeKey(k, v);
    r->queueSave();
    r->waitForSaves();
  }

  wire::Value stored(const char* key) {
    auto r = fx.fetch();
    return r ? r->readKey(key) : wire::Value();
  }

  // Entry i of the stored alarms, or nothing.
  std::optional<std::string> storedAlarm(std::size_t i) {
    auto r = fx.fetch();
    return record::textAt(record::readArray(r.get(), record::key::alarms), i);
  }

  ScreenFixture fx;
};

inline wire::Value alarmsOf(std::initializer_list<wire::Value> entries) { return wire::Value::array(entries); }

// The person turns the picker to a time of day.
inline void pick(QTimeEdit* picker, int hour, int minute) { picker->setTime(QTime(hour, minute)); }

// A real click: the button must be visible and enabled to take it.
inline void tap(QAbstractButton* button) {
  ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
  ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  button->click();
}

// What assistive technology reads as the widget's name.
inline QString accessibleNameOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Assistive technology hears what the widget is (its name) and the value it shows (its description).
inline void expectReadOut(QWidget* w, const QString& value) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(iface, nullptr);
  EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
  EXPECT_EQ(iface->text(QAccessible::Description), value) << w->objectName().toStdString();
}

}  // namespace bedwise::testing
