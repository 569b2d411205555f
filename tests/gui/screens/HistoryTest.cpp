// The history screen on a real store: the nights as chart and table, a night told on focus and on a
// tap, and backup and restore through files: a byte-for-byte round trip through the service, the
// backup kept before an import, and refused imports that change nothing.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <QCheckBox>
#include <QDateTimeEdit>

#include "AccessibleTree.h"
#include "ScreensHarness.h"
#include "record/Backup.h"
#include "record/SleepBalance.h"
#include "record/SleepLog.h"
#include "screens/history/HistoryChartView.h"
#include "screens/history/HistoryTexts.h"
#include "screens/history/HistoryViewController.h"
#include "ui_HistoryViewController.h"
#include "wire/Json.h"

namespace bedwise::testing {
namespace {

using record::NightKind;
using screens::HistoryViewController;
using wire::Value;

// Fourteen nights 23:00 to 07:00 up to last night; night 10 late (01:30 to 07:00), night 11 left
// out of the debt, tonight's wake time not chosen yet.
std::pair<Value, Value> fixtureHistories() {
  wire::Array beds, wakes;
  for (int i = 0; i < 14; ++i) {
    const Date bed = localDate(2024, 1, 10, 23, 0) - std::chrono::days(13 - i);
    beds.emplace_back(bed);
    wakes.emplace_back(addSeconds(bed, 8 * 3600));
  }
  beds[10] = Value(addSeconds(*beds[10].asDate(), 2.5 * 3600));
  wakes[10] = Value(addSeconds(*beds[10].asDate(), 5.5 * 3600));
  beds[11] = Value(addSeconds(*wakes[11].asDate(), 80000));
  wakes[13] = Value(addSeconds(*beds[13].asDate(), -72001));
  return {Value::array(beds), Value::array(wakes)};
}

std::string readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void writeAll(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class HistoryTest : public ScreensTest {
 protected:
  HistoryTest() { fx.context.dataDirectory = fx.dir.path(); }

  void storeSetUpRecord() {
    const auto [beds, wakes] = fixtureHistories();
    storeRecord({{record::key::isSetUp, Value(1)},
                 {record::key::bedtimes, beds},
                 {record::key::waketimes, wakes},
                 {record::key::sleepDebt, Value(-1.5f)},
                 {record::key::bedtimeSet, Value(1)}});
  }
  void open() {
    screen = std::make_unique<HistoryViewController>(fx.context);
    screen->resize(390, 738);
    screen->viewDidLoad();
    screen->show();
  }
  const Ui::HistoryViewController& ui() { return screen->ui(); }
  // Runs one file operation to its end; its outcome.
  std::pair<bool, QString> finish(const std::function<void()>& start) {
    QSignalSpy done(screen.get(), &HistoryViewController::fileOperationFinished);
    start();
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(ui().importButton->isEnabled());
    if (!done.wait(20000)) return {false, QStringLiteral("did not finish")};
    EXPECT_TRUE(ui().importButton->isEnabled());
    return {done.at(0).at(0).toBool(), done.at(0).at(1).toString()};
  }
  std::string storedBackup() {
    auto r = fx.fetch();
    return r ? record::backupJson(*r) : std::string();
  }
  QString file(const char* name) { return fx.dir.filePath(QString::fromLatin1(name)); }

  std::unique_ptr<HistoryViewController> screen;
};

TEST_F(HistoryTest, NightsShowAsChartAndAsATableAndAFocusedNightIsToldInWords) {
  storeSetUpRecord();
  open();
  ASSERT_EQ(screen->nights().size(), 14u);
  EXPECT_EQ(screen->nights()[10].kind, NightKind::Counted);
  EXPECT_EQ(screen->nights()[11].kind, NightKind::LeftOut);
  EXPECT_EQ(screen->nights()[13].kind, NightKind::Placeholder);

  // The table a screen reader reads: one row a night, with the same facts.
  QTableWidget* table = ui().historyTable;
  ASSERT_EQ(table->rowCount(), 14);
  ASSERT_EQ(table->columnCount(), 7);
  const auto cell = [&](int r, int c) { return table->item(r, c)->text(); };
  EXPECT_EQ(cell(10, 0), "Sun 7 Jan");
  EXPECT_EQ(cell(10, 1), "1:30 AM");
  EXPECT_EQ(cell(10, 2), "7:00 AM");
  EXPECT_EQ(cell(10, 3), "5 hrs 30 mins");
  EXPECT_EQ(cell(10, 4), "Yes");
  EXPECT_EQ(cell(11, 4), "No");
  EXPECT_EQ(cell(13, 4), "No night recorded");
  EXPECT_FALSE(accessibleNameOf(table).isEmpty());
  tap(ui().tableButton);
  EXPECT_TRUE(table->isVisible());
  tap(ui().chartButton);
  EXPECT_TRUE(ui().chartView->isVisible());

  // Focus tells tonight; the arrow keys move through the nights.
  ui().chartView->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(ui().chartView->selectedNight(), 13);
  // Tonight's bedtime is chosen and still to come: planned, never told as slept.
  expectReadOut(ui().nightLabel, "Wed 10 Jan: planned, not slept yet");
  EXPECT_EQ(cell(13, 6), "Planned, not slept yet");
  EXPECT_EQ(cell(10, 6), "Slept");
  QTest::keyClick(ui().chartView, Qt::Key_Left);
  expectReadOut(ui().nightLabel, "Tue 9 Jan: 11:00 PM to 7:00 AM, 8 hrs 0 mins");
  EXPECT_EQ(table->currentRow(), 12);
  QTest::keyClick(ui().chartView, Qt::Key_Left);
  EXPECT_EQ(ui().nightLabel->text(), "Tue 9 Jan: 5:13 AM to 7:00 AM, not counted in the sleep debt");
  EXPECT_EQ(ui().chartView->accessibleDescription(), ui().nightLabel->text());

  // A tap on a night's column.
  const auto g = ui().chartView->geometryNow();
  const auto& late = g.columns[10].column;
  QTest::mouseClick(ui().chartView, Qt::LeftButton, {},
                    QPoint(static_cast<int>(late.x + late.w / 2), static_cast<int>(g.hours.area.y + 2)));
  EXPECT_EQ(ui().nightLabel->text(), "Sun 7 Jan: 1:30 AM to 7:00 AM, 5 hrs 30 mins");
  // And a row picked in the table.
  table->setCurrentCell(3, 0);
  EXPECT_EQ(ui().chartView->selectedNight(), 3);
}

TEST_F(HistoryTest, ChartReadsOnALightBackgroundAsOnTheDarkOne) {
  storeSetUpRecord();
  open();
  for (const QColor& window : {QColor(Qt::white), QColor(0x0b, 0x15, 0x30)}) {
    QPalette palette = ui().chartView->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, window.lightness() < 128 ? QColor(0xe6, 0xec, 0xff) : QColor(Qt::black));
    ui().chartView->setPalette(palette);
    ui().chartView->setAutoFillBackground(true);
    const QImage shot = ui().chartView->grab().toImage();
    const auto g = ui().chartView->geometryNow();
    const auto& bar = *g.columns[2].timeBar;
    const QColor inBar = shot.pixelColor(static_cast<int>(bar.x + bar.w / 2), static_cast<int>(bar.y + bar.h / 2));
    // Far enough from the background to be seen: a lightness gap of a third of the scale.
    EXPECT_GT(std::abs(inBar.lightness() - window.lightness()), 85) << window.name().toStdString();
  }
}

TEST_F(HistoryTest, ExportThenImportThroughTheServiceGivesTheSameBytesAndKeepsTheRecordBefore) {
  storeSetUpRecord();
  open();
  const QString first = file("first.json");
  ASSERT_TRUE(finish([&] { screen->exportRecord(first); }).first);
  const std::string exported = readAll(first);
  EXPECT_EQ(exported, storedBackup());

  // The record changes on another screen's copy...
  auto other = fx.fetch();
  other->writeKey(record::key::snooze, Value(12));
  other->writeKey(record::key::isSleeping, Value(1));
  other->readKey(record::key::alarms).asArray()->at(0) = Value("0930 061500");
  other->queueSave();
  other->waitForSaves();
  const std::string changed = storedBackup();
  ASSERT_NE(changed, exported);

  // ...and the backup brings it back in one save, after keeping what was there.
  const auto [ok, message] = finish([&] { screen->importBackup(first); });
  ASSERT_TRUE(ok) << message.toStdString();
  EXPECT_EQ(storedBackup(), exported);
  const QString kept = fx.dir.filePath(QStringLiteral("backups/record-20240110T190000Z.json"));
  EXPECT_TRUE(message.contains(kept)) << message.toStdString();
  EXPECT_EQ(readAll(kept), changed);
  EXPECT_EQ(QFile::permissions(kept) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  EXPECT_EQ(ui().statusLabel->text(), message);

  const QString second = file("second.json");
  ASSERT_TRUE(finish([&] { screen->exportRecord(second); }).first);
  EXPECT_EQ(readAll(second), exported);

  // Undo: importing the kept file restores the record from before, and keeps another backup.
  ASSERT_TRUE(finish([&] { screen->importBackup(kept); }).first);
  EXPECT_EQ(storedBackup(), changed);
  EXPECT_TRUE(QFile::exists(fx.dir.filePath(QStringLiteral("backups/record-20240110T190000Z-2.json"))));
}

TEST_F(HistoryTest, RefusedImportsSayWhyAndChangeNothing) {
  storeSetUpRecord();
  open();
  const std::string sound = storedBackup();
  const auto edited = [&](const std::function<void(wire::Json&)>& change) {
    wire::Json j = *wire::parseJson(sound);
    change(j);
    return j.dump(2);
  };
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"wrong type", edited([](wire::Json& j) { j["record"]["wantHrs"] = "eight"; }), "wantHrs must be a whole number"},
      {"short history", edited([](wire::Json& j) { j["record"]["waketimes"].erase(0); }), "waketimes holds 13 dates"},
      {"unknown key", edited([](wire::Json& j) { j["record"]["theme"] = "dark"; }), "unknown key \"theme\""},
      {"broken JSON", sound.substr(0, sound.size() / 2), "not JSON"},
  };
  for (const auto& c : cases) {
    const QString path = file("bad.json");
    writeAll(path, c.text);
    const auto [ok, message] = finish([&] { screen->importBackup(path); });
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(message.startsWith("Import refused: ")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.name << ": " << message.toStdString();
    EXPECT_TRUE(message.endsWith("Nothing was changed.")) << message.toStdString();
    EXPECT_EQ(storedBackup(), sound) << c.name;
  }
  EXPECT_FALSE(QDir(fx.dir.filePath(QStringLiteral("backups"))).exists()) << "a refused import kept a backup";
  const auto [ok, message] = finish([&] { screen->importBackup(file("missing.json")); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(message.contains("does not exist")) << message.toStdString();
}

TEST_F(HistoryTest, HistoryExportsAsCsvOneNightARow) {
  storeSetUpRecord();
  open();
  const QString path = file("history.csv");
  const auto [ok, message] = finish([&] { screen->exportHistoryCsv(path); });
  ASSERT_TRUE(ok) << message.toStdString();
  const std::string csv = readAll(path);
  EXPECT_EQ(csv.rfind("date,night,bedtime,wake time,planned bedtime,planned wake time,hours,counted\r\n"
                      "2023-12-28,slept,2023-12-28T23:00:00+01:00,2023-12-29T07:00:00+01:00,,,8.00,yes\r\n",
                      0),
            0u)
      << csv;
  EXPECT_NE(csv.find("\r\n2024-01-07,slept,2024-01-08T01:30:00+01:00,2024-01-08T07:00:00+01:00,,,5.50,yes\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n2024-01-10,planned,2024-01-10T23:00:00+01:00,"), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 15);
}

TEST_F(HistoryTest, ARecordNotSetUpYetSaysSoAndDrawsNoNights) {
  storeRecord({});
  open();
  EXPECT_EQ(ui().nightLabel->text(), "No nights yet: they appear once the set-up on the Home screen is done.");
  for (const auto& n : screen->nights()) EXPECT_EQ(n.kind, NightKind::Placeholder);
}

// The set-up record's fourteen nights, and in the log 46 seven-hour nights before them (12 Nov to
// 27 Dec) and the night of Sat 6 Jan marked not slept.
class HistoryLogTest : public HistoryTest {
 protected:
  void storeRecordWithLog() {
    storeSetUpRecord();
    auto r = fx.fetch();
    for (int i = 0; i < 46; ++i) {
      record::LoggedNight n;
      n.actualBedtime = localDate(2023, 11, 12 + i, 23, 0);  // mktime carries the day into December
      n.actualWakeTime = addSeconds(*n.actualBedtime, 7 * 3600);
      n.end = record::NightEnd::Awake;
      record::logNight(*r, n);
    }
    record::markNotSlept(*r, ymd(2024, 1, 6), true);
    r->queueSave();
    r->waitForSaves();
  }
  static record::Evening ymd(int y, unsigned m, unsigned d) {
    return record::Evening{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  }
  // Presses a control as assistive technology does, found by its name.
  void press(const char* name, const std::function<bool()>& landed) {
    QAccessibleInterface* e = findAccessible(screen.get(), QString::fromUtf8(name));
    ASSERT_NE(e, nullptr) << name;
    // Checkable controls (the range buttons, the not-slept box) are toggled, the others pressed.
    const QString action =
        e->state().checkable ? QAccessibleActionInterface::toggleAction() : QAccessibleActionInterface::pressAction();
    EXPECT_TRUE(doAccessibleAction(e, action, landed)) << name;
  }
  std::optional<record::LoggedNight> storedNight(record::Evening e) {
    auto r = fx.fetch();
    return record::readNight(r.get(), e);
  }
};

TEST_F(HistoryLogTest, RangesShowTheLogWithWhatBecameOfEachNightAndTheirDebt) {
  storeRecordWithLog();
  open();
  // Two weeks: Home's debt over the fourteen nights, and the night marked not slept told so.
  const auto [beds, wakes] = fixtureHistories();
  record::Histories h;
  for (std::size_t i = 0; i < 14; ++i) {
    h.bedtimes.push_back(beds.asArray()->at(i).asDate());
    h.waketimes.push_back(wakes.asArray()->at(i).asDate());
  }
  const float homeDebt = record::calculateSleepDebt(h, 8.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(screen->view().debt), -homeDebt);
  expectReadOut(ui().debtLabel, "Debt over the last 14 nights (as on Home): " +
                                    history::HistoryTexts::duration(history::wholeMinutes(-homeDebt)));
  QTableWidget* table = ui().historyTable;
  EXPECT_EQ(table->item(9, 0)->text(), "Sat 6 Jan");
  EXPECT_EQ(table->item(9, 6)->text(), "Not slept");
  table->setCurrentCell(9, 0);
  EXPECT_EQ(ui().nightLabel->text(), "Sat 6 Jan: marked not slept");
  EXPECT_FALSE(ui().chartView->geometryNow().columns[9].hoursBar) << "a night not slept drawn as slept";
  EXPECT_FALSE(ui().chartView->geometryNow().columns[13].hoursBar) << "tonight's plan drawn as slept";

  // Three months: the ninety evenings up to tonight, from the log where it has them.
  press("Show the last three months", [&] { return screen->nights().size() == 90u; });
  EXPECT_TRUE(ui().threeMonthsButton->isChecked());
  EXPECT_EQ(table->rowCount(), 90);
  EXPECT_EQ(spokenName(ui().chartView), "Chart of the last 90 nights");
  EXPECT_EQ(table->item(0, 0)->text(), "Fri 13 Oct");
  EXPECT_EQ(table->item(0, 6)->text(), "No night recorded");
  EXPECT_EQ(table->item(30, 0)->text(), "Sun 12 Nov");
  EXPECT_EQ(table->item(30, 6)->text(), "Slept");
  EXPECT_EQ(table->item(30, 3)->text(), "7 hrs 0 mins");
  EXPECT_EQ(table->item(89, 6)->text(), "Planned, not slept yet");
  // 46 logged nights and 11 of the histories (the one not slept and tonight's plan left out).
  EXPECT_EQ(screen->view().countedNights, 57);
  EXPECT_TRUE(ui().debtLabel->text().startsWith("Over these 90 nights: ")) << ui().debtLabel->text().toStdString();
  EXPECT_TRUE(ui().debtLabel->text().contains("from 57 nights")) << ui().debtLabel->text().toStdString();
  EXPECT_EQ(ui().nightLabel->text(), "Wed 10 Jan: planned, not slept yet");

  press("Show the last year", [&] { return screen->nights().size() == 365u; });
  EXPECT_EQ(table->rowCount(), 365);
  EXPECT_EQ(screen->view().countedNights, 57);
  press("Show the last two weeks", [&] { return screen->nights().size() == 14u; });
  EXPECT_EQ(spokenName(ui().chartView), "Chart of the last fourteen nights");
}

TEST_F(HistoryLogTest, ANightIsCorrectedOrMarkedNotSleptAndUndoRestoresIt) {
  storeRecordWithLog();
  open();
  ui().historyTable->setCurrentCell(10, 0);  // Sun 7 Jan, 1:30 to 7:00, not in the log yet
  ASSERT_TRUE(ui().bedEdit->isEnabled());
  EXPECT_EQ(ui().bedEdit->dateTime(), QDateTime(QDate(2024, 1, 8), QTime(1, 30)));
  EXPECT_FALSE(spokenName(ui().bedEdit).isEmpty());
  EXPECT_FALSE(spokenName(ui().wakeEdit).isEmpty());

  // The person slept from 0:45 to 7:40 that night.
  ui().bedEdit->setDateTime(QDateTime(QDate(2024, 1, 8), QTime(0, 45)));
  ui().wakeEdit->setDateTime(QDateTime(QDate(2024, 1, 8), QTime(7, 40)));
  press("Save these times for the selected night", [&] { return ui().undoButton->isEnabled(); });
  EXPECT_EQ(ui().historyTable->item(10, 1)->text(), "12:45 AM");
  EXPECT_EQ(ui().historyTable->item(10, 2)->text(), "7:40 AM");
  const record::Evening sunday = ymd(2024, 1, 7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedNight(sunday).has_value(); }, 10000));
  EXPECT_EQ(storedNight(sunday)->actualBedtime, localDate(2024, 1, 8, 0, 45));
  EXPECT_EQ(storedNight(sunday)->actualWakeTime, localDate(2024, 1, 8, 7, 40));
  // Home's debt stays what the histories give.
  const double debtBefore = screen->view().debt;

  press("The selected night was not slept", [&] { return ui().notSleptCheck->isChecked(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedNight(sunday) && storedNight(sunday)->notSlept; }, 10000));
  EXPECT_EQ(ui().historyTable->item(10, 6)->text(), "Not slept");
  EXPECT_EQ(screen->view().debt, debtBefore);

  // Undo takes back the mark, and only the mark.
  press("Undo the last correction", [&] { return !ui().undoButton->isEnabled(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedNight(sunday) && !storedNight(sunday)->notSlept; }, 10000));
  EXPECT_EQ(storedNight(sunday)->actualBedtime, localDate(2024, 1, 8, 0, 45));
  EXPECT_EQ(ui().historyTable->item(10, 6)->text(), "Slept");
  EXPECT_FALSE(ui().notSleptCheck->isChecked());
  EXPECT_EQ(ui().statusLabel->text(), "The correction was undone.");
}

}  // namespace
}  // namespace bedwise::testing
