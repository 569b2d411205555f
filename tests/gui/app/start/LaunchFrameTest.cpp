// The launch frame: its file, and a start shown behind the frame kept by the start before it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>
#include <utility>

#include <sys/stat.h>

#include "LocalTime.h"
#include "app/Shell.h"
#include "app/start/DeploymentSettings.h"
#include "app/start/LaunchFrame.h"
#include "app/window/MainWindow.h"
#include "platform/ActivityIndicator.h"
#include "platform/Clock.h"
#include "platform/NotificationScheduler.h"
#include "platform/RawImage.h"
#include "screens/home/ViewController.h"
#include "tests/support/WaitFor.h"
#include "ui_ViewController.h"

namespace bedwise::app {
namespace {

// Checks a picture of the window's first frame that one start stores and the next shows before its
// widgets exist. The file tests come first: bytes are encoded and decoded, then written, read and
// replaced on disk, together with the small file naming the home screen's view. The later tests
// run Shell, and at the end the program itself as a child process, on a temporary data directory.
// There a first start stores the frame that the following start needs, so the order of starts
// within a test matters. This picture is what the file tests store: its pixels differ along both
// axes and are opaque, so a swapped row or column shows and format conversions lose nothing.
QImage sample() {
  QImage image(7, 5, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(30 * x, 40 * y, 200, 255));
  return image;
}

TEST(LaunchFrameFile, OnlyOneWholeFrameOfTheAskedLookIsRead) {
  const QString look = launchframe::look({QStringLiteral("1.0"), QStringLiteral("night"), QStringLiteral("de_DE")});
  // The look is stored with the pixels and must be given again to get them back, so a frame made
  // under another version, theme or language does not match.
  const QByteArray good = launchframe::encode(look, sample());
  EXPECT_EQ(launchframe::decode(good, look), sample());

  // The hand-built cases below join a heading line, the look's line and these raw pixels. Each
  // spoils one part, so a refusal can be traced to that part.
  const QByteArray pixels = platform::raw::encode(sample());
  // Length is checked in both directions: a row is 7 pixels of 4 bytes, so 28 bytes are cut from
  // the end in one case, and a single byte is added in another. The asked look that lacks its last
  // two characters would pass a comparison of beginnings, so the whole line has to match.
  const struct {
    const char* what;
    QByteArray data;
    QString asked;
  } cases[] = {
      {"another look", good,
       launchframe::look({QStringLiteral("1.0"), QStringLiteral("day"), QStringLiteral("de_DE")})},
      {"the asked look is only the start of the kept one", good, look.left(look.size() - 2)},
      {"empty", QByteArray(), look},
      {"the heading alone", QByteArray("BWLAUNCH1\n"), look},
      {"another heading", QByteArray("BWLAUNCH2\n") + look.toUtf8() + '\n' + pixels, look},
      {"no line break after the look", QByteArray("BWLAUNCH1\n") + look.toUtf8() + pixels, look},
      {"a row missing", good.left(good.size() - 7 * 4), look},
      {"a byte too many", good + 'x', look},
      {"pixels of no picture", QByteArray("BWLAUNCH1\n") + look.toUtf8() + "\nBWRGBA1\n", look},
  };
  // A null image is the only sign of refusal, and the case's text says which input got through.
  for (const auto& c : cases) EXPECT_TRUE(launchframe::decode(c.data, c.asked).isNull()) << c.what;

  // A part with a line break still makes one line.
  EXPECT_FALSE(launchframe::look({QStringLiteral("a\nb"), QStringLiteral("c\r")}).contains(QLatin1Char('\n')));
  EXPECT_FALSE(launchframe::look({QStringLiteral("a\nb"), QStringLiteral("c\r")}).contains(QLatin1Char('\r')));
}

TEST(LaunchFrameFile, IsWrittenWholeAndReadWithItsPixelRatio) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("launch-frame"));
  // A file that does not exist reads as a null image, just like a damaged one, so a first start
  // needs no separate check.
  EXPECT_TRUE(launchframe::read(path, QStringLiteral("look"), 1.0).isNull());

  ASSERT_TRUE(launchframe::write(path, QStringLiteral("look"), sample()));
  // Qt reports the current user's rights beside the owner's. With those two user bits masked out,
  // owner read and write must be what is left, so group and others have no access.
  EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
  // The ratio comes from the caller: this frame was written at ratio 1 and is read as 2. Comparing
  // images does not compare their ratios, hence the separate check.
  const QImage read = launchframe::read(path, QStringLiteral("look"), 2.0);
  EXPECT_EQ(read, sample());
  EXPECT_EQ(read.devicePixelRatio(), 2.0);

  // Replaced as a whole.
  QImage other = sample();
  // Every pixel of the sample has 200 in blue, so black changes them all while the size stays the
  // same.
  other.fill(Qt::black);
  ASSERT_TRUE(launchframe::write(path, QStringLiteral("look"), other));
  EXPECT_EQ(launchframe::read(path, QStringLiteral("look"), 1.0), other);
  EXPECT_TRUE(launchframe::read(path, QStringLiteral("loo"), 1.0).isNull());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1) << "a temporary file was left";

  // Read from the file as decode() reads it: only a whole frame of the asked look.
  const QByteArray whole = launchframe::encode(QStringLiteral("look"), sample());
  // Fourteen bytes are the ten of the heading line and the four letters of the look, so that case
  // ends just before the look's line break. The others lack a byte, have one too many, or are
  // empty.
  for (const QByteArray& damaged : {whole.left(whole.size() - 1), whole + 'x', whole.left(14), QByteArray()}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    // Closing writes out what QFile has buffered. The read below opens the path by itself and
    // could otherwise see an empty file.
    file.close();
    EXPECT_TRUE(launchframe::read(path, QStringLiteral("look"), 1.0).isNull()) << damaged.size() << " bytes";
  }
  // A directory that is not there makes the write fail rather than being created, and a null image
  // is refused as well.
  EXPECT_FALSE(launchframe::write(dir.filePath(QStringLiteral("missing/launch-frame")), QStringLiteral("look"), other));
  EXPECT_FALSE(launchframe::write(path, QStringLiteral("look"), QImage()));
}

TEST(LaunchFrameFile, IsKeptAnewOnlyWhenItDiffers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("launch-frame"));
  // The inode tells a replaced file from one left alone, which the contents cannot do when the
  // same frame is written twice. Zero stands for a failed stat, so the first value is checked
  // against it before it is compared with others.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(launchframe::keep(path, QStringLiteral("look"), sample()));
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  // The same frame, even in another pixel format: left alone.
  ASSERT_TRUE(launchframe::keep(path, QStringLiteral("look"), sample().convertToFormat(QImage::Format_ARGB32)));
  EXPECT_EQ(inode(), first);

  QImage changed = sample();
  // Pixel (6, 4) is the far corner of the 7 by 5 image and goes from (180, 160, 200) to black. A
  // comparison that stopped early would take the frame for the kept one.
  changed.setPixel(6, 4, qRgba(0, 0, 0, 255));  // the last pixel
  // The first round changes only a pixel. The second stores the same pixels under another look, so
  // there the look alone must cause the new file.
  for (const auto& [look, frame] :
       {std::pair{QStringLiteral("look"), changed}, std::pair{QStringLiteral("other"), changed}}) {
    // Taken anew in each round, because the round before has already replaced the file.
    const ino_t before = inode();
    ASSERT_TRUE(launchframe::keep(path, look, frame));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(launchframe::read(path, look, 1.0), frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
  }
}

// The home screen's view kept for the next start: a view's name, or nothing.
TEST(HomeViewFile, HoldsAViewsNameOrReadsAsNone) {
  QTemporaryDir dir;
  // The functions for the view take the directory and add the name themselves. The test needs the
  // full path to plant its own bytes there.
  const QString path = QDir(dir.path()).filePath(QLatin1String(launchframe::kHomeViewFileName));
  EXPECT_EQ(launchframe::readHomeView(dir.path()), QString()) << "none kept";
  ASSERT_TRUE(launchframe::writeHomeView(dir.path(), QStringLiteral("tonight")));
  EXPECT_EQ(launchframe::readHomeView(dir.path()), QStringLiteral("tonight"));
  // A name is checked before anything is replaced, so a refused one leaves "tonight" readable.
  EXPECT_FALSE(launchframe::writeHomeView(dir.path(), QStringLiteral("../x"))) << "not a name";
  EXPECT_EQ(launchframe::readHomeView(dir.path()), QStringLiteral("tonight")) << "the kept one stays";

  // Each of these must read as no view. The binary case gives its length because its first byte is
  // zero and would otherwise end the string. The 4096 letters are refused for their number alone,
  // and "set up" for its space, where "set-up" is a name in use.
  const struct {
    const char* what;
    QByteArray bytes;
  } odd[] = {
      {"empty", QByteArray()},
      {"a path", QByteArray("../../etc/passwd\n")},
      {"binary", QByteArray("\0\x01\xff", 3)},
      {"too long", QByteArray(4096, 'a')},
      {"two words", QByteArray("set up")},
  };
  for (const auto& c : odd) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    file.close();
    EXPECT_EQ(launchframe::readHomeView(dir.path()), QString()) << c.what;
  }
  // A link at the name is not followed.
  QFile::remove(path);
  // The target holds a plain word, so the refusal comes from the link and not from bytes like
  // those above.
  const QString elsewhere = QDir(dir.path()).filePath(QStringLiteral("elsewhere"));
  QFile out(elsewhere);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("sleep\n");
  out.close();
  ASSERT_TRUE(QFile::link(elsewhere, path));
  EXPECT_EQ(launchframe::readHomeView(dir.path()), QString());
}

// Gives each test an empty data directory with credentials in it, so the first Shell or program
// run there is a first start.
class LaunchFrameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::pinTimeZone("America/New_York");
    settings.dataDirectory = home.path() + QStringLiteral("/data");
    settings.articleAddress = QString::fromLatin1(kDefaultArticleAddress);
    QString error;
    // The credentials have to be there before a Shell is made from these settings. A failure here
    // ends the test before its body runs.
    ASSERT_TRUE(ensureEmbeddedCredentials(settings, &error)) << error.toStdString();
  }

  QString framePath() const { return settings.dataDirectory + QStringLiteral("/") + launchframe::kFileName; }
  // A first start lays out the set-up view.
  QString look() const { return launchframe::currentLook(1.0, QStringLiteral("set-up")); }

  // A start to its end: the window's first frame is kept when it quits.
  void runOnce() {
    Shell shell(settings);
    // The spy is made before the start, since a signal sent during the call would otherwise be
    // missed.
    QSignalSpy finished(&shell, &Shell::startupFinished);
    QString error;
    // A failed assertion leaves only this helper, not the test that called it. Callers therefore
    // check for the kept frame themselves where they depend on it.
    ASSERT_TRUE(shell.startBehindLaunchFrame(&error)) << error.toStdString();
    EXPECT_TRUE(shell.window()->isBuilt()) << "no frame was kept yet";
    // With no frame to show first, the start may already have finished inside the call. wait()
    // counts only signals still to come, so the count is looked at first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    // Saves get up to five seconds here, before the Shell goes at the end of the function and the
    // caller reads the files.
    EXPECT_TRUE(shell.finishSaves(5000));
  }

  QTemporaryDir home;
  DeploymentSettings settings;
};

// The window as painted, the activity indicator's turn left out.
QImage painted(MainWindow* window) {
  QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  // The indicator belongs to the built window, so it is asked for only then.
  if (window->isBuilt()) {
    const QWidget* indicator = window->activityIndicator();
    // The indicator turns with time, so two pictures of it need not agree. Its rectangle is
    // painted over in one colour. The painter is a temporary and ends with this statement, before
    // the image is returned.
    QPainter(&image).fillRect(QRect(indicator->mapTo(window, QPoint(0, 0)), indicator->size()), Qt::magenta);
  }
  return image;
}

// Compares three pictures: the frame on disk, the window while it has no widgets, and the window
// at its widgets' first painting. If the last two differed, the user would see the window change
// as the widgets take over.
TEST_F(LaunchFrameStart, TheNextStartShowsTheFirstFrameAtOnceAndItsWidgetsPaintTheSame) {
  runOnce();
  QImage kept = launchframe::read(framePath(), look(), 1.0);
  ASSERT_FALSE(kept.isNull()) << "the first start kept no frame";

  Shell shell(settings);
  QSignalSpy finished(&shell, &Shell::startupFinished);
  // As the program does: read on another thread while the application starts.
  shell.setKeptLaunchFrame(
      std::async(std::launch::async, [path = framePath()] { return launchframe::readKept(path); }));
  QString error;
  ASSERT_TRUE(shell.startBehindLaunchFrame(&error)) << error.toStdString();
  MainWindow* window = shell.window();
  EXPECT_TRUE(window->isVisible());
  // This is the difference from a first start, where the window is already built when the call
  // returns.
  EXPECT_FALSE(window->isBuilt()) << "the window was built before its launch frame was shown";

  QImage atLaunch;
  // Connecting after the start is early enough, because the window is painted from the event loop,
  // which runs in the wait below.
  QObject::connect(window, &MainWindow::launchFramePainted, window, [&] {
    EXPECT_FALSE(window->isBuilt());
    atLaunch = window->grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Keys pressed before the widgets exist go nowhere.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
  });
  QImage atHome;
  QObject::connect(window, &MainWindow::homeFirstPainted, window, [&] { atHome = painted(window); });
  ASSERT_TRUE(finished.wait(10000));
  ASSERT_FALSE(atLaunch.isNull()) << "the launch frame was not painted";
  // Compared whole, indicator included, since the launch frame is the stored picture itself. The
  // indicator is covered only afterwards, for the comparison with the widgets.
  EXPECT_EQ(atLaunch, kept);
  ASSERT_TRUE(window->isBuilt());

  // The widgets' first frame is the launch frame, but for where the indicator has turned to.
  const QWidget* indicator = window->activityIndicator();
  QPainter(&atLaunch).fillRect(QRect(indicator->mapTo(window, QPoint(0, 0)), indicator->size()), Qt::magenta);
  EXPECT_EQ(atHome, atLaunch) << "the widgets' first frame differs from the launch frame";

  // Then it is the usual window.
  EXPECT_TRUE(window->tabButton(MainWindow::Home)->isVisible());
  window->tabButton(MainWindow::Goals)->click();
  EXPECT_EQ(window->currentTab(), MainWindow::Goals);
}

TEST_F(LaunchFrameStart, AFrameOfAnotherLookIsNotShownAndIsReplaced) {
  QImage foreign(390, 844, QImage::Format_RGBA8888_Premultiplied);
  foreign.fill(Qt::red);
  // This look begins with the right one and goes on, so only a comparison of the whole look
  // refuses it.
  const QString other = look() + QStringLiteral("|another");
  ASSERT_TRUE(launchframe::write(framePath(), other, foreign));

  runOnce();
  // The path holds one frame at a time: once this start's own frame is stored, the foreign one is
  // gone even for someone asking for its look.
  EXPECT_TRUE(launchframe::read(framePath(), other, 1.0).isNull());
  const QImage kept = launchframe::read(framePath(), look(), 1.0);
  ASSERT_FALSE(kept.isNull());
  // Had the red frame been shown and then grabbed as the first frame, the middle would be red
  // under the right look.
  EXPECT_NE(kept.pixel(kept.width() / 2, kept.height() / 2), foreign.pixel(0, 0));
}

// A start lays out the view the last one ended in, from the launch frame on; a frame kept for
// another view is not shown. The view a record calls for is kept for the next start.
TEST_F(LaunchFrameStart, AStartLaysOutTheViewTheLastOneEndedInAndKeepsTheOneItShows) {
  runOnce();  // a first start: the set-up, kept with its frame
  ASSERT_FALSE(launchframe::read(framePath(), look(), 1.0).isNull());
  // Changes only the stored view. The frame on disk is still the set-up's, so the two disagree and
  // the frame's look no longer matches.
  ASSERT_TRUE(launchframe::writeHomeView(settings.dataDirectory, QStringLiteral("tonight")));

  Shell shell(settings);
  QSignalSpy finished(&shell, &Shell::startupFinished);
  QString error;
  ASSERT_TRUE(shell.startBehindLaunchFrame(&error)) << error.toStdString();
  EXPECT_TRUE(shell.window()->isBuilt()) << "the set-up's frame was shown for the home view";
  auto* home = qobject_cast<screens::ViewController*>(shell.window()->homeScreen());
  ASSERT_NE(home, nullptr);
  // isHidden() gives the view's own state, whatever its parents are. It tells which of the two
  // views was chosen even if the window is not on screen.
  EXPECT_FALSE(home->ui().homeView->isHidden()) << "the home view is not laid out";
  EXPECT_TRUE(home->ui().setUpView->isHidden());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_TRUE(shell.finishSaves(5000));
  // The record is not set up: it calls for the set-up, which the next start lays out.
  EXPECT_TRUE(testing::waitFor([&] { return !home->ui().setUpView->isHidden(); }, 5000));
  // The view's name is written some time after the switch, so the file is polled and not read
  // once.
  EXPECT_TRUE(testing::waitFor(
      [&] { return launchframe::readHomeView(settings.dataDirectory) == QStringLiteral("set-up"); }, 5000));
  // The frame is stored under the view that was painted first, "tonight", although the view file
  // already says "set-up". The next start would thus find no matching frame and build its widgets
  // at once.
  EXPECT_FALSE(launchframe::read(framePath(), launchframe::currentLook(1.0, QStringLiteral("tonight")), 1.0).isNull())
      << "this start's first frame, of the home view, was not kept";
}

TEST_F(LaunchFrameStart, AFailureFoundBehindTheLaunchFrameIsReported) {
  runOnce();
  ASSERT_FALSE(launchframe::read(framePath(), look(), 1.0).isNull());
  // Spoiled only after the first start, so that a matching frame exists and the next start gets as
  // far as showing it.
  QFile identifier(settings.dataDirectory + QStringLiteral("/vendor-identifier"));
  ASSERT_TRUE(identifier.open(QIODevice::WriteOnly | QIODevice::Truncate));
  identifier.write("not an identifier\n");
  identifier.close();

  Shell shell(settings);
  QSignalSpy failed(&shell, &Shell::startFailed);
  QString error;
  // The call succeeds because the identifier is read only after the frame is up. The failure
  // therefore arrives by signal, and the error string stays empty.
  ASSERT_TRUE(shell.startBehindLaunchFrame(&error)) << error.toStdString();
  ASSERT_TRUE(failed.wait(10000));
  EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("vendor-identifier")))
      << failed.at(0).at(0).toString().toStdString();
  EXPECT_TRUE(error.isEmpty());
}

TEST_F(LaunchFrameStart, AskedToShowOrQuitBeforeTheWindowIsBuiltItAnswersOnceItIs) {
  runOnce();
  {
    // A wake alarm pending: quitting asks first.
    platform::SystemClock clock;
    // The scheduler lives only in this block, so it is gone before the Shell opens the same data
    // directory.
    platform::NotificationScheduler scheduler(clock, settings.dataDirectory + QStringLiteral("/notifications"));
    platform::LocalNotification wake;
    // Seven o'clock tomorrow lies ahead at whatever hour the test runs: at 23:00 it is about eight
    // hours away.
    wake.fireDate = dateFromMillis(QDateTime(QDate::currentDate().addDays(1), QTime(7, 0)).toMSecsSinceEpoch());
    wake.alertBody = "Wake Up Time!";
    wake.soundName = "alarm-clock-sound.caf";
    scheduler.scheduleLocalNotification(wake);
  }
  Shell shell(settings);
  QSignalSpy finished(&shell, &Shell::startupFinished);
  QString error;
  ASSERT_TRUE(shell.startBehindLaunchFrame(&error)) << error.toStdString();
  // The point of the test depends on this: both requests below must reach a window that has no
  // widgets yet.
  ASSERT_FALSE(shell.window()->isBuilt());
  shell.showWindow();
  shell.requestQuit();
  // No question can be open yet, but the request is remembered. It is answered after the build,
  // which the wait below checks.
  EXPECT_EQ(shell.quitQuestion(), nullptr);
  ASSERT_TRUE(finished.wait(10000));
  ASSERT_TRUE(bedwise::testing::waitFor([&] { return shell.quitQuestion() != nullptr; }, 5000));
  EXPECT_TRUE(shell.window()->isVisible());
  shell.quitQuestion()->reject();  // stays
}

// The program as started from the desktop: its first frame, its home screen's, how it ended.
struct ProgramRun {
  // Minus one means not known: the run timed out or crashed, or it printed no such line.
  int exitCode = -1;
  double firstPaintMs = -1;
  double homePaintMs = -1;
  QString errors;
};

ProgramRun runProgram(const QString& dataDir, const QString& runtimeDir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A screen the window's first size fits on whole, so every start shows the kept frame.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=" BEDWISE_TEST_SCREEN_CONFIG));
  // Makes the program end by itself after its painting, so the run needs no one to close the
  // window.
  env.insert(QStringLiteral("BEDWISE_EXIT_AT_FIRST_PAINT"), QStringLiteral("1"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
  // With its own runtime directory and no session bus address, the child keeps apart from the
  // desktop session the tests run in.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(BEDWISE_PROGRAM_PATH), {QStringLiteral("--data-dir"), dataDir});
  ProgramRun run;
  // After thirty seconds the child is killed and waited for, and the result keeps its minus ones,
  // so a hang fails the exit code checks.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  // A crash also carries a number in exitCode(), so only a normal exit passes it on.
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.errors = QString::fromLocal8Bit(p.readAllStandardError());
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    // A line such as "first-paint-ms 120.5" splits into two words. Lines of another shape are
    // skipped, so other output does no harm.
    if (words.size() != 2) continue;
    if (words[0] == "first-paint-ms") run.firstPaintMs = words[1].toDouble();
    if (words[0] == "home-paint-ms") run.homePaintMs = words[1].toDouble();
  }
  return run;
}

TEST_F(LaunchFrameStart, TheProgramShowsTheKeptFrameFirstAndEndsWithAReasonWhenItCannotStartBehindIt) {
  QTemporaryDir runtime;
  const ProgramRun first = runProgram(settings.dataDirectory, runtime.path());
  ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
  // Both printed at the home screen's frame, one after the other.
  EXPECT_LT(first.homePaintMs - first.firstPaintMs, 5.0) << "a first start has no launch frame";
  ASSERT_TRUE(QFile::exists(framePath()));

  const ProgramRun second = runProgram(settings.dataDirectory, runtime.path());
  ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
  // A time that was not printed stays at minus one and would pass the comparison below, so it is
  // ruled out first.
  ASSERT_GT(second.firstPaintMs, 0);
  EXPECT_LT(second.firstPaintMs, second.homePaintMs) << "the home screen was built before the kept frame showed";

  QFile identifier(settings.dataDirectory + QStringLiteral("/vendor-identifier"));
  ASSERT_TRUE(identifier.open(QIODevice::WriteOnly | QIODevice::Truncate));
  identifier.write("not an identifier\n");
  identifier.close();
  const ProgramRun third = runProgram(settings.dataDirectory, runtime.path());
  // One means the program ended by itself with an error. A crash or a timeout would give minus
  // one.
  EXPECT_EQ(third.exitCode, 1);
  EXPECT_TRUE(third.errors.contains(QStringLiteral("vendor-identifier"))) << third.errors.toStdString();
  EXPECT_GT(third.firstPaintMs, 0) << "the kept frame was not shown before the start failed";
}

}  // namespace
}  // namespace bedwise::app
