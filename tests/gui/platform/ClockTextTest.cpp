// Times of day on the person's clock: one wording per kind of time text, and what a person types.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QTest>

#include "platform/ClockText.h"
#include "platform/TimePicker.h"

namespace bedwise::platform {
namespace {

// The tables below hold pointers to these locales, which live as long as the program.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGb(QLocale::English, QLocale::UnitedKingdom);
const QLocale kDe(QLocale::German, QLocale::Germany);

struct LocaleCase {
  const char* name;
  QLocale locale;
  bool twelveHour;
  const char* lateEvening;  // 22:45
  const char* midnight;     // 00:05
  const char* noon;         // 12:00
  const char* hour;         // 22:00 as an axis names it
};

TEST(ClockText, EachLocaleItsOwnClock) {
  const LocaleCase cases[] = {
      {"en_US", kUs, true, "10:45 PM", "12:05 AM", "12:00 PM", "10 PM"},
      {"en_GB", kGb, false, "22:45", "00:05", "12:00", "22:00"},
      {"de_DE", kDe, false, "22:45", "00:05", "12:00", "22:00"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clocktext::twelveHour(c.locale), c.twelveHour);
    // Looks at the pattern, where 's' is Qt's letter for seconds, so the result does not depend on
    // a sample time.
    EXPECT_FALSE(clocktext::timeFormat(c.locale).contains('s')) << "no seconds";
    EXPECT_EQ(clocktext::timeOfDay(QTime(22, 45), c.locale), c.lateEvening);
    EXPECT_EQ(clocktext::timeOfDay(QTime(0, 5), c.locale), c.midnight);
    EXPECT_EQ(clocktext::timeOfDay(QTime(12, 0), c.locale), c.noon);
    // A 12-hour axis mark drops the minutes, so 22 gives "10 PM", while a 24-hour one keeps them
    // as "22:00".
    EXPECT_EQ(clocktext::hourMark(22, c.locale), c.hour);
  }
  // An invalid time gives empty text instead of a made-up hour.
  EXPECT_EQ(clocktext::timeOfDay(QTime(), kUs), "");
  // The C locale (no LANG at all) still gives hours and minutes.
  EXPECT_EQ(clocktext::timeOfDay(QTime(7, 30), QLocale::c()), "07:30");
}

TEST(ClockText, WhatAPersonTypes) {
  struct Typed {
    const char* text;
    const QLocale* locale;
    QTime expected;  // invalid: refused
  };
  // One or two digits are an hour; with three or four, the last two are minutes, so "930" is 9:30.
  // A colon or a dot may part them. An am or pm ending is taken in a 24-hour locale too, but only
  // with an hour from 1 to 12: "12 am" is 0:00, while "22 pm" and "0 am" are refused.
  const Typed cases[] = {
      {"22", &kGb, QTime(22, 0)},        {"22:30", &kDe, QTime(22, 30)},
      {"2230", &kDe, QTime(22, 30)},     {"22.30", &kDe, QTime(22, 30)},
      {"7", &kDe, QTime(7, 0)},          {"0:15", &kGb, QTime(0, 15)},
      {"10:30 pm", &kGb, QTime(22, 30)}, {"10:30pm", &kUs, QTime(22, 30)},
      {"10 PM", &kUs, QTime(22, 0)},     {"10:30 p.m.", &kUs, QTime(22, 30)},
      {"12 am", &kUs, QTime(0, 0)},      {"12:30 PM", &kUs, QTime(12, 30)},
      {"930", &kUs, QTime(9, 30)},       {" 6:05 a ", &kUs, QTime(6, 5)},
      {"22 pm", &kUs, QTime()},          {"24", &kDe, QTime()},
      {"10:60", &kGb, QTime()},          {"0 am", &kUs, QTime()},
      {"10 xyz", &kUs, QTime()},         {"", &kUs, QTime()},
      {"noon", &kUs, QTime()},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = clocktext::parseTime(QString::fromUtf8(c.text), *c.locale);
    // A refusal has to be an empty optional, not an optional holding an invalid time.
    if (c.expected.isValid()) {
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, c.expected);
    } else {
      // The message is built only when the check fails, which is when there is a value to
      // dereference.
      EXPECT_FALSE(read) << read->toString().toStdString();
    }
  }
}

// The picker keeps the locale's clock and takes a whole typed time with Enter.
TEST(ClockText, ThePickerTakesATypedTime) {
  struct Typed {
    const QLocale* locale;
    const char* text;
    QTime expected;
    const char* shown;
  };
  // The typed form and the shown form are independent: "10:30 pm" reads back as 22:30 under the
  // British locale, and "22" as 10:00 PM under the American one.
  const Typed cases[] = {
      {&kGb, "22", QTime(22, 0), "22:00"},        {&kDe, "22:30", QTime(22, 30), "22:30"},
      {&kGb, "10:30 pm", QTime(22, 30), "22:30"}, {&kUs, "10:30 pm", QTime(22, 30), "10:30 PM"},
      {&kUs, "22", QTime(22, 0), "10:00 PM"},     {&kDe, "6", QTime(6, 0), "06:00"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    TimePicker picker;
    picker.setLocale(*c.locale);
    picker.setDisplayFormat(clocktext::timeFormat(*c.locale));
    // No row expects 7:15, so an entry that was ignored cannot pass.
    picker.setTime(QTime(7, 15));
    picker.show();
    picker.setFocus();
    // With everything selected, the typed characters replace the old time as a whole instead of
    // being fitted into one of its sections.
    picker.selectAll();
    QTest::keyClicks(&picker, c.text);
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(picker.time(), c.expected);
    EXPECT_EQ(picker.text(), c.shown);
  }
}

}  // namespace
}  // namespace bedwise::platform

namespace bedwise::platform {
namespace {

// A screen reader reads the picker's value as a time of the day's range, and sets one.
TEST(ClockText, ThePickerHasAValueInARange) {
  // The value is counted in minutes since midnight: 22:45 is 22 * 60 + 45 = 1365, and the last
  // minute of the day, 23:59, is 1439.
  TimePicker picker;
  picker.setTime(QTime(22, 45));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&picker);
  ASSERT_TRUE(a && a->valueInterface());
  EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 22 * 60 + 45);
  EXPECT_EQ(a->valueInterface()->minimumValue().toInt(), 0);
  EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), 1439);
  // Setting works in the same unit, so 450 minutes have to arrive in the picker as 7:30.
  a->valueInterface()->setCurrentValue(7 * 60 + 30);
  EXPECT_EQ(picker.time(), QTime(7, 30));
  // No locale or format is set on this picker, so the 12-hour text rests on its defaults.
  EXPECT_EQ(a->text(QAccessible::Value), "7:30 AM");
}

}  // namespace
}  // namespace bedwise::platform
