// Themes: the style sheets turned into the day and high-contrast designs and scaled to the desktop's
// font; the choice from the desktop's appearance; a real session bus with a settings portal that
// changes its mind; and every colour the screens use known to every theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SessionBus.h"
#include "platform/Theme.h"
#include "tests/support/WaitFor.h"

namespace bedwise::platform {
namespace {

// One row of the sheet table: a sheet written in the night design's colours at the 11 pt design
// size, the theme and desktop font to turn it into, and the exact text expected back. The name
// becomes part of the test's name, so it must be unique and made of letters and digits only.
struct SheetCase {
  const char* name;
  ThemeKind kind;
  double fontPt;
  const char* in;
  const char* out;
};

class ThemedStyleSheetTest : public ::testing::TestWithParam<SheetCase> {};

// The whole text is compared, so spacing, order and number format count as well. A converted size
// is written with one decimal even when nothing changes: 20pt at the design size comes back as
// 20.0pt.
TEST_P(ThemedStyleSheetTest, ColoursAndPointSizes) {
  const SheetCase& c = GetParam();
  EXPECT_EQ(themedStyleSheet(QString::fromUtf8(c.in), c.kind, c.fontPt).toStdString(), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThemedStyleSheetTest,
    ::testing::Values(
        SheetCase{"NightAtTheDesignSizeKeepsEverything", ThemeKind::Night, 11,
                  "#t { font-size: 20pt; color: #e6ecff; }", "#t { font-size: 20.0pt; color: #e6ecff; }"},
        SheetCase{"DayTurnsTextDarkAndWindowLight", ThemeKind::Day, 11,
                  "QWidget { background-color: #0b1530; color: #e6ecff; }",
                  "QWidget { background-color: #f4f6fb; color: #172140; }"},
        SheetCase{"UpperCaseColoursAreKnownToo", ThemeKind::Day, 11, "color: #F5D67B;", "color: #845600;"},
        SheetCase{"ContrastIsBlackAndWhite", ThemeKind::NightContrast, 11,
                  "background: #13214a; color: #9aa8cf; border: 1px solid #2a3d73;",
                  "background: #000000; color: #ffffff; border: 1px solid #ffffff;"},
        SheetCase{"DayContrastIsWhiteAndBlack", ThemeKind::DayContrast, 11, "background: #13214a; color: #9aa8cf;",
                  "background: #ffffff; color: #000000;"},
        SheetCase{"PointsFollowALargerDesktopFont", ThemeKind::Night, 16.5, "font-size: 20pt; x: 9pt;",
                  "font-size: 30.0pt; x: 13.5pt;"},
        SheetCase{"PointsFollowASmallerDesktopFont", ThemeKind::Day, 8.8, "font-size: 10pt;", "font-size: 8.0pt;"},
        SheetCase{"PixelsAndUnknownColoursStay", ThemeKind::Day, 22, "padding: 8px; color: #123456; border: #abc;",
                  "padding: 8px; color: #123456; border: #abc;"},
        SheetCase{"ReplacementsAreNotReplacedAgain", ThemeKind::Day, 11,
                  // #13214a becomes #ffffff, which is itself a night colour; it must stay #ffffff.
                  "a: #13214a; b: #ffffff;", "a: #ffffff; b: #ffffff;"},
        SheetCase{"OnlyWholeColoursAndSizesChange", ThemeKind::Day, 22,
                  // Eight hex digits, a name that starts like a colour, a unit that goes on, a size
                  // with two dots, a size glued to a word, a size at the very end.
                  "#0b1530ff #0b1530_a 10ptx 1.2.3pt x12pt,#0b1530 5pt",
                  "#0b1530ff #0b1530_a 10ptx 1.4.6pt x24.0pt,#f4f6fb 10.0pt"}),
    [](const auto& info) { return std::string(info.param.name); });

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c) {
  // Undoes the sRGB encoding of one channel in the range 0 to 1: a straight line near black, a
  // power curve above it. The weights below add up to 1, so black has luminance 0 and white 1.
  auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
}
// The lighter colour always goes on top, so the order of the arguments does not matter. The result
// runs from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05).
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ThemeColours, TextStaysReadableOnWhatItIsShownOnInEveryTheme) {
  // Text colour on background, as the style sheets pair them.
  const std::pair<const char*, const char*> pairs[] = {
      {"#e6ecff", "#0b1530"},
      {"#e6ecff", "#13214a"},
      {"#e6ecff", "#1b2d5e"},
      {"#e6ecff", "#22397a"},
      {"#9aa8cf", "#0b1530"},
      {"#9aa8cf", "#13214a"},
      {"#f5d67b", "#0b1530"},
      {"#f5d67b", "#13214a"},
      {"#f5d67b", "#3a2f12"},
      {"#ffc9d0", "#3d1c22"},
      {"#7fb2ff", "#0b1530"},
      {"#7fb2ff", "#13214a"},
      {"#7fb2ff", "#0f1b3d"},
      {"#0b1530", "#5b8def"},
      {"#0b1530", "#f5d67b"},
      {"#ffffff", "#3d6fe0"},
      {"#8c9bc8", "#0f1b3d"},
      {"#7fe0a8", "#13214a"},
      {"#c5cfee", "#0b1530"},
      {"#ffb25b", "#13214a"},
      // sleep mode
      {"#8d97bd", "#060c1f"},
      {"#a38c50", "#060c1f"},
      {"#6f7ba3", "#060c1f"},
      {"#8d97bd", "#141d40"},
  };
  for (ThemeKind kind : {ThemeKind::Night, ThemeKind::Day, ThemeKind::NightContrast, ThemeKind::DayContrast}) {
    // 4.5 and 7 are the WCAG ratios for normal text at levels AA and AAA; the high-contrast
    // designs are held to the stricter one.
    const double needed = kind == ThemeKind::Night || kind == ThemeKind::Day ? 4.5 : 7.0;
    for (const auto& [text, back] : pairs) {
      // The pairs are written in night colours and both sides go through the same theme before
      // they are measured. In the day design the first pair is therefore judged as #172140 on
      // #f4f6fb.
      const QColor t = themedColour(QColor(QLatin1String(text)), kind);
      const QColor b = themedColour(QColor(QLatin1String(back)), kind);
      EXPECT_GE(contrast(t, b), needed) << themeKindName(kind).toStdString() << ": " << text << " on " << back << " -> "
                                        << t.name().toStdString() << " on " << b.name().toStdString();
    }
  }
}

// Sleep mode at bedtime: a dark screen in every design, its texts readable but far from white.
TEST(ThemeColours, SleepModeIsDimInEveryDesign) {
  for (ThemeKind kind : {ThemeKind::Night, ThemeKind::Day, ThemeKind::NightContrast, ThemeKind::DayContrast}) {
    SCOPED_TRACE(themeKindName(kind).toStdString());
    // The bound applies to the day designs as well, so these two grounds may not be turned light
    // there as the ordinary window colour is.
    for (const char* ground : {"#060c1f", "#141d40"})
      EXPECT_LT(luminance(themedColour(QColor(QLatin1String(ground)), kind)), 0.02) << ground;
    // Together with the readability test this leaves a narrow band. On a pure black ground a ratio
    // of 7 needs a luminance of at least 7 * 0.05 - 0.05 = 0.30, so in the high-contrast designs
    // the sleep texts paired there must lie between about 0.30 and 0.5.
    for (const char* text : {"#8d97bd", "#a38c50", "#6f7ba3", "#2b3766"})
      EXPECT_LT(luminance(themedColour(QColor(QLatin1String(text)), kind)), 0.5) << text << " is not white";
  }
}

TEST(ThemeColours, EveryColourInTheStyleSheetsIsKnownToTheThemes) {
  // A colour no theme knows would stay night-blue on the day design.
  const QString root = QStringLiteral(BEDWISE_SOURCE_DIR);
  // The word boundary keeps the first six digits of a longer run such as #0b1530ff from being
  // taken for a colour, in line with what the conversion itself leaves alone.
  const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
  int files = 0;
  for (const QString& dir : {QStringLiteral("/resources"), QStringLiteral("/screens"), QStringLiteral("/app")}) {
    // Colours are also written in the .ui files and in C++ sources with Style in their names, so
    // these are searched along with the style sheets, at any depth.
    QDirIterator it(root + dir, {QStringLiteral("*.qss"), QStringLiteral("*.ui"), QStringLiteral("*Style*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
      ++files;
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = hex.globalMatch(text); m.hasNext();) {
        // Lower-cased before the lookup, so that #F5D67B in a sheet is found under #f5d67b.
        const QString colour = m.next().captured(0).toLower();
        EXPECT_TRUE(nightColours().contains(colour)) << colour.toStdString() << " in " << f.fileName().toStdString();
      }
    }
  }
  // A wrong or missing folder gives an iterator with no files, and the loops would then pass
  // without checking a single colour. The minimum count turns that into a failure.
  EXPECT_GE(files, 5);
}

// Whether to ask the bus at all: a desktop without one costs no connection attempt at start.
TEST(SessionBus, MayExistFromTheEnvironmentAlone) {
  QTemporaryDir withSocket, withFile, empty;
  ASSERT_TRUE(withSocket.isValid() && withFile.isValid() && empty.isValid());
  // Binding is enough to create the socket file. Nothing ever listens on it, so the true expected
  // for this folder has to come from looking at the file, not from connecting.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(withSocket.filePath(QStringLiteral("bus")));
  // Strictly smaller, because sun_path has a fixed size and the path needs a terminating zero. The
  // copy below leaves that zero out and relies on the zeroed structure to supply it.
  ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof(address.sun_path)));
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // It has the same name as the socket in the other folder, so only the type of the file can tell
  // the two cases apart.
  QFile file(withFile.filePath(QStringLiteral("bus")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  // An empty string stands for a variable that is not set at all, not for one set to nothing.
  struct Case {
    const char* what;
    QString address, runtime, display;
    bool expected;
  };
  const Case cases[] = {
      {"nothing at all", {}, {}, {}, false},
      {"a bus address", QStringLiteral("unix:path=/nonexistent"), {}, {}, true},
      {"a bus socket in the runtime directory", {}, withSocket.path(), {}, true},
      {"a plain file named bus", {}, withFile.path(), {}, false},
      {"a runtime directory without a bus", {}, empty.path(), {}, false},
      {"a missing runtime directory", {}, empty.filePath(QStringLiteral("gone")), {}, false},
      {"an X display to start one on", {}, empty.path(), QStringLiteral(":0"), true},
  };
  for (const Case& c : cases) {
    // Starts out empty rather than as a copy of the process environment, so the bus and display of
    // the machine running the test have no influence.
    QProcessEnvironment environment;
    if (!c.address.isEmpty()) environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), c.address);
    if (!c.runtime.isEmpty()) environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
    if (!c.display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), c.display);
    EXPECT_EQ(sessionBusMayExist(environment), c.expected) << c.what;
  }
  ::close(fd);
}

TEST(ChooseTheme, FromThePortalThenThePalette) {
  const QColor darkWindow(0x20, 0x20, 0x20), lightWindow(0xf0, 0xf0, 0xf0);
  // An empty prefersDark means the desktop states no preference, and then the window colour
  // decides between dark and light. High contrast is a separate choice that applies to either
  // outcome.
  struct Case {
    std::optional<bool> prefersDark;
    bool highContrast;
    QColor window;
    ThemeKind expected;
  };
  // Where a preference is given, the window colour contradicts it on purpose: a row that used the
  // palette instead would come out as the opposite theme.
  const Case cases[] = {
      {true, false, lightWindow, ThemeKind::Night},
      {false, false, darkWindow, ThemeKind::Day},
      {std::nullopt, false, darkWindow, ThemeKind::Night},
      {std::nullopt, false, lightWindow, ThemeKind::Day},
      {true, true, lightWindow, ThemeKind::NightContrast},
      {false, true, darkWindow, ThemeKind::DayContrast},
      {std::nullopt, true, lightWindow, ThemeKind::DayContrast},
  };
  for (const Case& c : cases) {
    DesktopAppearance a;
    a.prefersDark = c.prefersDark;
    a.highContrast = c.highContrast;
    EXPECT_EQ(chooseTheme(a, c.window), c.expected) << c.prefersDark.value_or(-1) << " " << c.highContrast;
  }
}

// The manager on real widgets: a widget's own style sheet gets the theme when it is first shown,
// follows a change of theme and of the desktop font, and a style sheet set later is kept.
TEST(ThemeManagerWidgets, OwnStyleSheetsFollowThemeAndFont) {
  // Font and style sheet belong to the whole application and outlive this test, so the font is
  // remembered here and both are put back at the end.
  const QFont before = QApplication::font();
  QFont desktop = before;
  desktop.setPointSizeF(16.5);
  QApplication::setFont(desktop);
  {
    // The block ends the manager's life before the font is restored, so it cannot react to that
    // change and write its style sheet once more.
    ThemeManager themes(QStringLiteral("QWidget { color: #e6ecff; font-size: 11pt; }"));
    themes.apply(ThemeKind::Day);
    EXPECT_DOUBLE_EQ(themes.fontPt(), 16.5);
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QWidget { color: #172140; font-size: 16.5pt; }"));

    QLabel label(QStringLiteral("Sleep Debt"));
    label.setStyleSheet(QStringLiteral("QLabel { font-size: 20pt; color: #f5d67b; }"));
    label.show();
    // The label's own sheet is themed on first show, so the font and palette are read only once
    // the window is really there. Its 20pt then becomes 20 * 1.5 = 30.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 30.0);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(QStringLiteral("#845600")));

    // The label now carries the day colour #845600, yet night must bring back #f5d67b: each switch
    // has to start from the sheet as it was set, not from its last converted form.
    themes.apply(ThemeKind::Night);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(QStringLiteral("#f5d67b")));

    label.setStyleSheet(QStringLiteral("QLabel { color: #9aa8cf; }"));
    themes.apply(ThemeKind::NightContrast);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));
    // Going through high contrast is the hard case. Several night colours become plain white
    // there, so #48557d can only be reached if the new sheet's #9aa8cf was remembered.
    themes.apply(ThemeKind::Day);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(QStringLiteral("#48557d")));

    QFont smaller = desktop;
    smaller.setPointSizeF(8.8);
    // No call to apply follows: the font change alone must make the manager rewrite the sheet, in
    // the theme it already has. 11pt * 8.8 / 11 gives 8.8pt.
    QApplication::setFont(smaller);
    EXPECT_DOUBLE_EQ(themes.fontPt(), 8.8);
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QWidget { color: #172140; font-size: 8.8pt; }"));
  }
  qApp->setStyleSheet(QString());
  QApplication::setFont(before);
}

// A settings portal on a private session bus, answering from its own thread as the real one does
// from its own process.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // In the portal's terms 0 is no preference, 1 dark and 2 light; for contrast 1 means high. These
  // fields answer Read only. A later change is announced by signal and leaves them as they were,
  // so a listener has to use the value the signal carries.
  uint colorScheme = 0;
  uint contrastValue = 0;

 public slots:
  QDBusVariant Read(const QString& group, const QString& key) {
    uint value = 0;
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
      value = colorScheme;
    else if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast"))
      value = contrastValue;
    // Wrapped twice, as the portal's Read does it: the returned variant holds another variant, and
    // that one holds the number. SettingChanged wraps its value only once.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
  }

 signals:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

class ThemePortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without forking the daemon stays the direct child of bus_, so killing bus_ ends it. It
    // prints its address on standard output, where SetUp reads the first line.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus_.waitForReadyRead(5000));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty());
  }
  void TearDown() override {
    // Null when the test was skipped or failed before a portal was served; the thread was never
    // started then either.
    if (portal_) {
      QMetaObject::invokeMethod(portal_, "deleteLater");
      thread_.quit();
      // A QThread must not be destroyed while it runs, and thread_ goes away with the fixture, so
      // its end is waited for here.
      thread_.wait();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    bus_.kill();
    bus_.waitForFinished();
  }

  void servePortal(uint scheme) {
    QDBusConnection c = QDBusConnection::connectToBus(address_, QStringLiteral("portal"));
    ASSERT_TRUE(c.isConnected());
    portal_ = new FakePortal;
    // Set while the object still belongs to this thread; afterwards the portal's thread reads it.
    portal_->colorScheme = scheme;
    // Registered here (its signal relay is made in this thread), then answering from its own.
    ASSERT_TRUE(c.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    portal_->moveToThread(&thread_);
    thread_.start();
    // The name is claimed last, so whoever sees the service on the bus finds the object already
    // registered and its thread started.
    ASSERT_TRUE(c.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }
  void change(const char* key, uint value) {
    // With the portal as context the lambda is queued to the portal's thread, so this returns
    // before the signal is sent and callers have to wait for the effect. The key is kept as a bare
    // pointer and must outlive the call, as a string literal does.
    QMetaObject::invokeMethod(portal_, [p = portal_, key, value] {
      emit p->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QString::fromLatin1(key),
                             QDBusVariant(value));
    });
  }

  QProcess bus_;
  QString address_;
  QThread thread_;
  FakePortal* portal_ = nullptr;
};

// One test: Qt's session bus is set up once per process, from the environment at first use.
TEST_F(ThemePortalTest, FollowsThePortalLiveAndThePaletteWithoutIt) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  qunsetenv("BEDWISE_THEME");

  // No portal on the bus: the palette decides.
  const QPalette before = QApplication::palette();
  QPalette light = before;
  light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
  QApplication::setPalette(light);
  {
    ThemeManager themes(QString{});
    themes.start();
    EXPECT_EQ(themes.kind(), ThemeKind::Day);
  }
  QApplication::setPalette(before);

  servePortal(2);  // light, whatever the palette
  ThemeManager themes(QStringLiteral("QWidget { color: #e6ecff; }"));
  // Attached before start(), so that the first choice of theme is counted too.
  QSignalSpy changed(&themes, &ThemeManager::themeChanged);
  themes.start();
  // Checked without waiting: start() has to have the portal's answer by the time it returns.
  EXPECT_EQ(themes.kind(), ThemeKind::Day);

  change("color-scheme", 1);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return themes.kind() == ThemeKind::Night; }, 5000));
  EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QWidget { color: #e6ecff; }"));
  // Only the contrast is announced, so the manager must combine it with the dark preference it
  // heard of before; the next step does the same the other way round.
  change("contrast", 1);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return themes.kind() == ThemeKind::NightContrast; }, 5000));
  change("color-scheme", 2);
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return themes.kind() == ThemeKind::DayContrast; }, 5000));
  EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QWidget { color: #000000; }"));
  // Day at the start, then Night, NightContrast and DayContrast: one signal for each real change
  // and none besides.
  EXPECT_EQ(changed.count(), 4);
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace bedwise::platform

#include "ThemeTest.moc"
