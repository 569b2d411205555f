// Texts in the person's language: German from the bundled translation, with its plural forms;
// English and C keep the texts as written; and every text the sources mark for translation has
// its German form (lupdate run over the sources, into a copy of the translation).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include "LocalTime.h"
#include "ScreenFixture.h"
#include "app/MainWindow.h"
#include "platform/TimeTexts.h"
#include "platform/Translations.h"

namespace bedwise::app {
namespace {

// Installs the translations for a locale for one test and takes them out again.
class Language {
 public:
  explicit Language(const char* name) {
    before_ = QCoreApplication::instance()->findChildren<QTranslator*>();
    found_ = platform::installTranslations(*QCoreApplication::instance(), QLocale(QLatin1String(name)));
  }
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

struct Shown {
  QString homeTab, title, hours1, hours2, minutes, secondsLeft;
};

Shown shownTexts() {
  testing::pinTimeZone("America/New_York");
  testing::ScreenFixture fixture(testing::localDate(2024, 3, 4, 21, 0));
  fixture.createRecord();
  MainWindow window(fixture.context);
  window.showTab(MainWindow::Week);
  window.openNightEditor();
  return {window.tabButton(MainWindow::Home)->text(),
          window.findChild<QWidget*>(QStringLiteral("screenTitle"))->property("text").toString(),
          platform::hoursText(1),
          platform::hoursText(7),
          platform::minutesText(30),
          platform::secondsText(5)};
}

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

TEST(Translations, EveryMarkedTextHasItsGermanForm) {
  QTemporaryDir dir;
  const QString ts = dir.filePath(QStringLiteral("bedwise_de.ts"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(BEDWISE_SOURCE_DIR "/resources/translations/bedwise_de.ts"), ts));
  QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
  // -I: the classes' own headers give the texts their namespaced class as context, as tr() does.
  QStringList args{QStringLiteral("-I"),   QStringLiteral(BEDWISE_SOURCE_DIR), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral("-no-obsolete"),     QStringLiteral("-silent")};
  for (const char* folder : {"app", "platform", "screens"})
    args << QStringLiteral(BEDWISE_SOURCE_DIR "/%1").arg(QLatin1String(folder));
  args << QStringLiteral("-extensions") << QStringLiteral("cpp,h,ui") << QStringLiteral("-ts") << ts;
  QProcess lupdate;
  lupdate.start(QStringLiteral(BEDWISE_LUPDATE), args);
  ASSERT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  QFile file(ts);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QString source;
  int messages = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
      ++messages;
    } else if (xml.name() == QLatin1String("translation")) {
      const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
      EXPECT_FALSE(unfinished) << "no German for: " << source.toStdString();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(messages, 100);
}

}  // namespace
}  // namespace bedwise::app
