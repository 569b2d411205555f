// Texts in the person's language: German from the bundled translation, with its plural forms;
// English and C keep the texts as written; every text the sources mark for translation has its
// German form (lupdate run over the sources, into a copy of the translation); and a walk over every
// screen in German finds no text still as it reads in English.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <map>
#include <set>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "app/alarm/NotificationPresenter.h"
#include "app/window/MainWindow.h"
#include "app/window/ServiceBanner.h"
#include "platform/NotificationTexts.h"
#include "platform/TimeTexts.h"
#include "platform/Translations.h"
#include "record/BackupFiles.h"
#include "record/Message.h"
#include "record/SleepRecord.h"
#include "record/TonightTimes.h"
#include "screens/MessageText.h"
#include "screens/history/HistoryChartView.h"

namespace bedwise::app {
namespace {

// Installs the translations for a locale for one test and takes them out again.
class Language {
 public:
  explicit Language(const char* name) {
    // Must be taken before the installation: the destructor knows the translators added here only
    // by their absence from this list.
    before_ = QCoreApplication::instance()->findChildren<QTranslator*>();
    found_ = platform::installTranslations(*QCoreApplication::instance(), QLocale(QLatin1String(name)));
  }
  // Takes out only the translators that joined the application's children since construction, so
  // one language does not leak into the next test. findChildren returns a separate list, so
  // deleting inside the loop does not disturb it.
  ~Language() {
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      if (before_.contains(t)) continue;
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
  bool found() const { return found_; }

 private:
  QList<QTranslator*> before_;
  bool found_ = false;
};

// shownTexts fills this by position, so the order of the fields must match the order of the values
// returned there.
struct Shown {
  QString homeTab, title, hours1, hours2, minutes, secondsLeft;
};

// The texts come out in whatever language is installed during the call, so the caller creates its
// Language first. The fixture is declared before the window, which works on its context, and so
// outlives it.
Shown shownTexts() {
  testing::pinTimeZone("America/New_York");
  testing::ScreenFixture fixture(testing::localDate(2024, 3, 4, 21, 0));
  fixture.createRecord();
  MainWindow window(fixture.context);
  window.showTab(MainWindow::Week);
  window.openNightEditor();
  // The title is read through its "text" property, so the test depends on the widget's object name
  // and not on its class.
  return {window.tabButton(MainWindow::Home)->text(),
          window.findChild<QWidget*>(QStringLiteral("screenTitle"))->property("text").toString(),
          platform::hoursText(1),
          platform::hoursText(7),
          platform::minutesText(30),
          platform::secondsText(5)};
}

// Hours are asked for with 1 and with 7 to reach both the singular and the plural form, which read
// alike in German ("Std.").
TEST(Translations, GermanWithPluralForms) {
  Language german("de_DE");
  ASSERT_TRUE(german.found());
  const Shown s = shownTexts();
  EXPECT_EQ(s.homeTab, QStringLiteral("Start"));
  EXPECT_EQ(s.title, QStringLiteral("Nacht bearbeiten"));
  EXPECT_EQ(s.hours1, QStringLiteral("1 Std."));
  EXPECT_EQ(s.hours2, QStringLiteral("7 Std."));
  EXPECT_EQ(s.minutes, QStringLiteral("30 Min."));
  EXPECT_EQ(s.secondsLeft, QStringLiteral("5 Sek."));
}

// The Language lives inside the loop body, so each locale is undone before the next one is
// installed.
TEST(Translations, EnglishAndCKeepTheTextsAsWritten) {
  for (const char* name : {"en_US", "en_GB", "C"}) {
    Language language(name);
    EXPECT_FALSE(language.found()) << name;
    const Shown s = shownTexts();
    EXPECT_EQ(s.homeTab, QStringLiteral("Home")) << name;
    EXPECT_EQ(s.title, QStringLiteral("Edit night")) << name;
    EXPECT_EQ(s.hours1, QStringLiteral("1 hrs")) << name;  // the plain form, as the screens always showed it
    EXPECT_EQ(s.hours2, QStringLiteral("7 hrs")) << name;
    EXPECT_EQ(s.minutes, QStringLiteral("30 mins")) << name;
    EXPECT_EQ(s.secondsLeft, QStringLiteral("5 secs")) << name;
  }
}

// Every text a person reads or hears, by where it is shown: "screen/widget#n:property" -> text.
using ShownTexts = std::map<std::string, QString>;

// Takes every descendant of root, visible or not, but not root itself, so a window's own title is
// not among the texts. Entries are added to out; the caller keeps the keys of different screens
// apart through the screen prefix.
void collect(const std::string& screen, QWidget* root, ShownTexts& out) {
  const QList<QWidget*> widgets = root->findChildren<QWidget*>();
  for (qsizetype n = 0; n < widgets.size(); ++n) {
    QWidget* w = widgets[n];
    // A widget without an object name is known by its position among all descendants, so two walks
    // match only if they build the same widgets in the same order. Two widgets of one class and
    // one name share a key, and the later one wins.
    const std::string where = screen + "/" + w->metaObject()->className() + "#" +
                              (w->objectName().isEmpty() ? std::to_string(n) : w->objectName().toStdString());
    const auto add = [&](const char* what, const QString& text) {
      // Blank texts leave no entry, so a text that is blank in one language has no partner in the
      // other walk.
      if (!text.trimmed().isEmpty()) out[where + ":" + what] = text;
    };
    add("accessibleName", w->accessibleName());
    add("accessibleDescription", w->accessibleDescription());
    add("toolTip", w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w)) add("text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add("text", button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add("placeholder", edit->placeholderText());
    if (auto* box = qobject_cast<QGroupBox*>(w)) add("title", box->title());
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
      for (int c = 0; c < table->columnCount(); ++c) {
        // Header and cell items are not widgets, so findChildren does not return them; they are
        // read from the table by row and column.
        if (QTableWidgetItem* h = table->horizontalHeaderItem(c))
          out[where + ":header" + std::to_string(c)] = h->text();
        for (int r = 0; r < table->rowCount(); ++r)
          if (QTableWidgetItem* item = table->item(r, c); item && !item->text().isEmpty())
            out[where + ":cell" + std::to_string(r) + "," + std::to_string(c)] = item->text();
      }
    }
  }
}

// Fourteen nights 23:00 to 07:00 up to tonight, one late and one left out of the debt, tonight's
// two times chosen: the history's table and summary and tonight's sleep amount all have words.
std::pair<wire::Value, wire::Value> histories() {
  wire::Array beds, wakes;
  // Night 0 begins 13 days before tonight and night 13 is tonight, which at the fixture's clock of
  // 21:00 is still two hours ahead.
  for (int i = 0; i < 14; ++i) {
    const Date bed = testing::localDate(2024, 3, 4, 23, 0) - std::chrono::days(13 - i);
    beds.emplace_back(bed);
    wakes.emplace_back(addSeconds(bed, 8 * 3600));
  }
  // Night 10 starts 2.5 hours late, at 01:30 instead of 23:00, and with its wake time still at
  // 07:00 lasts 5.5 hours.
  beds[10] = wire::Value(addSeconds(*beds[10].asDate(), 2.5 * 3600));
  // Night 11 gets a bedtime 80000 seconds (22 h 13 min 20 s) after its own wake time, so its two
  // times are in the wrong order: this is the night left out of the debt.
  beds[11] = wire::Value(addSeconds(*wakes[11].asDate(), 80000));
  // Tonight is shortened to 7.5 hours, ending at 06:30.
  wakes[13] = wire::Value(addSeconds(*beds[13].asDate(), 7.5 * 3600));
  return {wire::Value::array(beds), wire::Value::array(wakes)};
}

// Every screen in each of the home screen's states, and the texts shown outside the screens: the
// notifications, the banner and the backup messages.
ShownTexts walkEveryScreen() {
  // The zone is pinned before any date is made, since histories and the fixtures all work from
  // local times.
  testing::pinTimeZone("America/New_York");
  ShownTexts out;
  const auto [beds, wakes] = histories();
  using wire::Value;
  // Each state gets a fixture and a window of its own, so nothing set for one carries over to the
  // next. The state's name opens each key, as in "tonight/history/...".
  for (const char* state : {"setup", "sleeping", "tonight"}) {
    testing::ScreenFixture fixture(testing::localDate(2024, 3, 4, 21, 0));
    if (state == std::string("setup")) {
      fixture.createRecord();
    } else if (state == std::string("sleeping")) {
      fixture.createRecord({{record::key::isSetUp, Value(1)}, {record::key::isSleeping, Value(1)}});
    } else {
      fixture.createRecord({{record::key::isSetUp, Value(1)},
                            {record::key::bedtimes, beds},
                            {record::key::waketimes, wakes},
                            {record::key::bedtimeSet, Value(1)},
                            {record::key::waketimeSet, Value(1)},
                            {record::key::sleepDebt, Value(2.5f)}});
    }
    MainWindow window(fixture.context);
    window.loadHomeScreen();
    // Gives the window a missed alarm from 7:00 that morning, fourteen hours before the fixture's
    // clock, so that the wording for it is walked too.
    window.addMissedNotification(platform::missedNotificationText(
        {"1", testing::localDate(2024, 3, 4, 7, 0), record::kWakeBody, record::kAlertAction, record::kAlarmSound, ""}));
    const std::string at = std::string(state) + "/";
    collect(at + "home", &window, out);
    for (const auto& [tab, name] : {std::pair{MainWindow::Week, "week"},
                                    {MainWindow::Goals, "goals"},
                                    {MainWindow::Learn, "learn"},
                                    {MainWindow::Settings, "settings"},
                                    {MainWindow::History, "history"}}) {
      window.showTab(tab);
      if (tab == MainWindow::History) {
        // The late night is selected before the screen is collected, so the first history entry
        // has the texts for that night. Nights 11 and 12 follow under keys of their own, as the
        // same widgets would otherwise overwrite them.
        auto* chart = window.findChild<history::HistoryChartView*>();
        if (chart) chart->selectNight(10);
      }
      collect(at + name, &window, out);
      if (tab == MainWindow::History) {
        if (auto* chart = window.findChild<history::HistoryChartView*>()) {
          chart->selectNight(11);
          collect(at + "history-left-out", &window, out);
          chart->selectNight(12);
          collect(at + "history-counted", &window, out);
        }
      }
    }
    // The editor is opened from the week tab, the same way as in shownTexts.
    window.showTab(MainWindow::Week);
    window.openNightEditor();
    collect(at + "night-editor", &window, out);
  }

  for (const char* body : {record::kBedtimeBody, record::kEarlyBedtimeBody, record::kWakeBody, record::kAlertAction})
    out[std::string("notification/") + body] = platform::notificationText(body);
  const QString service = serviceDisplayName(QString());
  out["banner/service"] = service;
  // The key is the problem's number and not its text, because a key has to be the same in both
  // languages.
  for (ServiceProblem p : {ServiceProblem::Unreachable, ServiceProblem::NotAnswering, ServiceProblem::SaveFailed})
    out["banner/" + std::to_string(static_cast<int>(p))] = serviceProblemText(p, service, QString());

  // Backup messages, from the core's own outcomes: a file that is not there, and one that is no backup.
  testing::ScreenFixture fixture(testing::localDate(2024, 3, 4, 21, 0));
  // This file is never created, so the import has nothing to open.
  const std::string missing = fixture.dir.filePath(QStringLiteral("missing.json")).toStdString();
  out["backup/missing"] = screens::messageText(
      record::importRecordFile(*fixture.store, fixture.className(), missing, missing + ".d", fixture.clock.now()).said);
  const QString junk = fixture.dir.filePath(QStringLiteral("junk.json"));
  QFile file(junk);
  // Well-formed JSON with the wrong "format": the import has to turn it down for what it says and
  // not for a syntax error.
  if (file.open(QIODevice::WriteOnly)) file.write("{\"format\": \"other\"}");
  // Closing writes out what QFile still buffers, before the import opens the same path.
  file.close();
  out["backup/junk"] = screens::messageText(
      record::importRecordFile(*fixture.store, fixture.className(), junk.toStdString(), missing, fixture.clock.now())
          .said);
  // This last fixture never had createRecord called, so the export finds no record to write.
  out["backup/no-record"] = screens::messageText(
      record::exportRecordFile(*fixture.store, fixture.className(), fixture.dir.filePath("out.json").toStdString())
          .said);
  return out;
}

// Texts that read the same in both languages: times, numbers, device codes, the name, and words
// German shares.
bool readsTheSameInGerman(const QString& text) {
  // Whole times go before single digits: "7:00 AM" disappears entirely, while removing digits
  // alone would leave "AM" behind as an unknown word.
  static const QRegularExpression figures(
      QStringLiteral("\\d{1,2}(:\\d{2})?\\s?(AM|PM|am|pm)|\\d{3,4}\\s?(am|pm)|\\b[0-9A-F]{4}( [0-9A-F]{4})+\\b|\\d"));
  static const QRegularExpression spacing(QStringLiteral("[\\s\\p{P}\\p{S}]+"));
  static const std::set<QString> same{QStringLiteral("Bedwise"), QStringLiteral("OK"),    QStringLiteral("Symptom"),
                                      QStringLiteral("Alarm"),   QStringLiteral("Start"), QStringLiteral("Stop")};
  // What is left after the figures must consist only of the shared words, matched with their case.
  // "Alarm 7:00 AM" leaves "Alarm" and passes; "8 hrs 0 mins" leaves "hrs" and fails; a text of
  // figures alone has no words left and passes.
  QString rest = text;
  rest.remove(figures);
  for (const QString& word : rest.split(spacing, Qt::SkipEmptyParts))
    if (!same.count(word)) return false;
  return true;
}

TEST(Translations, EveryScreenInGermanHasNoEnglishTextLeft) {
  ShownTexts english;
  {
    // The inner blocks end one language before the next begins; the walks must not overlap, as
    // translators belong to the whole application.
    Language c("C");
    english = walkEveryScreen();
  }
  ShownTexts german;
  {
    Language de("de_DE");
    ASSERT_TRUE(de.found());
    german = walkEveryScreen();
  }
  ASSERT_GT(english.size(), 150u);  // the walk did reach the screens
  int compared = 0;
  for (const auto& [where, text] : english) {
    const auto it = german.find(where);
    // A text found in one walk only cannot be compared and is passed over; the count after the
    // loop keeps that from hiding much.
    if (it == german.end()) continue;
    ++compared;
    if (it->second == text && !readsTheSameInGerman(text))
      ADD_FAILURE() << where << " is still in English: " << text.toStdString();
  }
  // More than nine tenths must have found a partner: with 200 English texts, at least 181.
  EXPECT_GT(compared, static_cast<int>(english.size() * 9 / 10)) << "the two walks reached different screens";
  // The figures that vary take their plural forms, and the English keeps its own.
  EXPECT_EQ(english.at("tonight/history/QTableWidget#historyTable:cell12,3"), QStringLiteral("8 hrs 0 mins"));
  EXPECT_EQ(german.at("tonight/history/QTableWidget#historyTable:cell12,3"), QStringLiteral("8 Std. 0 Min."));
}

// The messages of a .ts file as "context|source|comment", and those not translated (unfinished,
// vanished or obsolete).
struct TsMessages {
  // The first set holds every message, translated or not; the second repeats the untranslated ones
  // with their type in brackets, for the failure text.
  std::set<std::string> all, untranslated;
  bool readable = false;
};

TsMessages readTs(const QString& path) {
  // A file that cannot be opened returns with readable still false, so the caller can tell it from
  // a file without messages.
  TsMessages out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  QString context, source, comment;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      // A context's name comes once, ahead of its messages, and stays in force until the next one.
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      // Not every message has a comment, so without this reset the previous message's comment
      // would end up in this one's key.
      source.clear();
      comment.clear();
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("comment")) {
      comment = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      // The key is complete only here, which relies on source and comment standing before the
      // translation in each message.
      const std::string key = (context + QLatin1Char('|') + source + QLatin1Char('|') + comment).toStdString();
      out.all.insert(key);
      const auto type = xml.attributes().value(QLatin1String("type"));
      // Any type attribute counts as untranslated, and so does an empty text. A plural translation
      // keeps its forms in child elements, which readElementText would by default treat as an
      // error; including them joins the forms into one text.
      if (!type.isEmpty() || xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty())
        out.untranslated.insert(key + " (" + type.toString().toStdString() + ")");
    }
  }
  // Malformed XML also ends the loop above, so the sets may then be incomplete.
  out.readable = !xml.hasError();
  return out;
}

TEST(Translations, EveryMarkedTextHasItsGermanForm) {
  const QString bundled = QStringLiteral(BEDWISE_SOURCE_DIR "/resources/translations/bedwise_de.ts");
  const TsMessages before = readTs(bundled);
  ASSERT_TRUE(before.readable);
  // Failures are added without stopping, so one run lists every message that still needs work.
  for (const std::string& m : before.untranslated) ADD_FAILURE() << "not translated: " << m;

  QTemporaryDir dir;
  const QString ts = dir.filePath(QStringLiteral("bedwise_de.ts"));
  // lupdate rewrites the file it is given, so it works on a copy and the source tree stays as it
  // is. QFile::copy carries the permissions over too, hence the explicit write permission next.
  ASSERT_TRUE(QFile::copy(bundled, ts));
  QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
  // -I: the classes' own headers give the texts their namespaced class as context, as tr() does.
  QStringList args{QStringLiteral("-I"),   QStringLiteral(BEDWISE_SOURCE_DIR), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral("-no-obsolete"),     QStringLiteral("-silent")};
  // Only these four folders are searched; a marked text anywhere else would not be noticed.
  for (const char* folder : {"app", "platform", "screens", "record"})
    args << QStringLiteral(BEDWISE_SOURCE_DIR "/%1").arg(QLatin1String(folder));
  args << QStringLiteral("-extensions") << QStringLiteral("cpp,h,ui") << QStringLiteral("-ts") << ts;
  QProcess lupdate;
  lupdate.start(QStringLiteral(BEDWISE_LUPDATE), args);
  // Also false if lupdate could not be started, in which case the error string tells why.
  ASSERT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  // The sources mark exactly the texts the file translates: none new, none vanished.
  const TsMessages after = readTs(ts);
  ASSERT_TRUE(after.readable);
  // A reworded text shows up twice, its new wording in this loop and its old one in the next. The
  // next loop relies on -no-obsolete, which drops texts gone from the sources instead of keeping
  // them as vanished.
  for (const std::string& m : after.all)
    if (!before.all.count(m)) ADD_FAILURE() << "new in the sources, not in the translation: " << m;
  for (const std::string& m : before.all)
    if (!after.all.count(m)) ADD_FAILURE() << "in the translation, no longer in the sources: " << m;
  // Two empty sets would agree as well, so the comparison counts only if lupdate found a fair
  // number of texts.
  EXPECT_GT(after.all.size(), 100u);
}

}  // namespace
}  // namespace bedwise::app
