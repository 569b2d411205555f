// The core's messages in the application: each arrives in its Qt category (bedwise.store, ...) at
// the matching message type, from any thread, and only when the logging rules let it through.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <thread>
#include <vector>

#include "logging/Log.h"
#include "platform/LogCategories.h"

namespace bedwise::platform {
namespace {

// Sends messages through the core's logging and checks what reaches Qt's message handler. For each
// case the fixture connects the core's log to Qt and puts its own handler in place, which collects
// messages in a shared list under a mutex. The test sets the case's filter rules, writes one
// message, on a second thread if asked, and compares category, type and text. Afterwards the
// former handler returns, so the cases do not affect each other.
struct Arrived {
  QtMsgType type;
  QString category;
  QString text;
};

QMutex arrivedMutex;
std::vector<Arrived> arrived;

// Runs on the thread that logs, hence the lock. A context may come without a category, which is
// stored as empty text and not read through a null pointer.
void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  QMutexLocker lock(&arrivedMutex);
  arrived.push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

struct RoutingCase {
  const char* name;
  const char* rules;  // as in QT_LOGGING_RULES
  logging::Category category;
  logging::Level level;
  bool fromAnotherThread;
  const char* qtCategory;  // nullptr: filtered out
  QtMsgType type;
};

class LogRouting : public ::testing::TestWithParam<RoutingCase> {
 protected:
  void SetUp() override {
    routeCoreLogToQt();
    {
      // The lock ends with this inner block, before the handler that takes it is installed.
      QMutexLocker lock(&arrivedMutex);
      arrived.clear();
    }
    previous_ = qInstallMessageHandler(keep);
  }
  void TearDown() override {
    // The handler is global to the process and would otherwise go on collecting from later tests.
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }

 private:
  QtMessageHandler previous_ = nullptr;
};

TEST_P(LogRouting, ArrivesInItsCategoryWhenTheRulesLetItThrough) {
  const RoutingCase& c = GetParam();
  QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
  const auto send = [&c] { logging::write(c.category, c.level, "a message from the core"); };
  // Joining at once means the message has arrived before the list is read, and that the borrowed
  // case outlives the thread.
  if (c.fromAnotherThread)
    std::thread(send).join();
  else
    send();

  // Taken only after sending: the handler needs the same mutex, and holding it during the write
  // would block for good.
  QMutexLocker lock(&arrivedMutex);
  if (!c.qtCategory) {
    // The text after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(arrived.empty()) << arrived.front().category.toStdString();
    EXPECT_FALSE(logging::enabled(c.category, c.level));  // not even formatted
    return;
  }
  // Stops the test when nothing or too much arrived, before the first entry is used.
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].category, QLatin1String(c.qtCategory));
  EXPECT_EQ(arrived[0].type, c.type);
  EXPECT_EQ(arrived[0].text, QLatin1String("a message from the core"));
}

// The rules cover the default levels, one category turned on without the other, and single levels
// turned off. In ServiceCritical only warnings are off, so the more serious message still passes.
// Where the category is null the message type is not compared. The names become part of the test
// names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Rules, LogRouting,
    ::testing::Values(RoutingCase{"StoreWarningByDefault", "", logging::Category::Store, logging::Level::Warning, false,
                                  "bedwise.store", QtWarningMsg},
                      RoutingCase{"StoreInfoByDefault", "", logging::Category::Store, logging::Level::Info, true,
                                  "bedwise.store", QtInfoMsg},
                      RoutingCase{"StoreDebugOffByDefault", "", logging::Category::Store, logging::Level::Debug, false,
                                  nullptr, QtDebugMsg},
                      RoutingCase{"StoreDebugTurnedOn", "bedwise.store.debug=true", logging::Category::Store,
                                  logging::Level::Debug, true, "bedwise.store", QtDebugMsg},
                      RoutingCase{"ServiceDebugStaysOffWhenStoreIsOn", "bedwise.store.debug=true",
                                  logging::Category::Service, logging::Level::Debug, false, nullptr, QtDebugMsg},
                      RoutingCase{"ServiceCritical", "bedwise.*.warning=false", logging::Category::Service,
                                  logging::Level::Critical, false, "bedwise.service", QtCriticalMsg},
                      RoutingCase{"ServiceWarningTurnedOff",
                                  "bedwise.service.info=false\nbedwise.service.warning=false",
                                  logging::Category::Service, logging::Level::Warning, false, nullptr, QtWarningMsg},
                      RoutingCase{"EverythingOff", "bedwise.*=false", logging::Category::Store,
                                  logging::Level::Critical, false, nullptr, QtCriticalMsg}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bedwise::platform
