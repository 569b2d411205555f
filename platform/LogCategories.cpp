#include "platform/LogCategories.h"

#include <QString>
#include <memory>

#include "logging/Log.h"

Q_LOGGING_CATEGORY(lcStore, "bedwise.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcService, "bedwise.service", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttp, "bedwise.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotify, "bedwise.notify", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlarm, "bedwise.alarm", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "bedwise.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInstance, "bedwise.instance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "bedwise.ui", QtInfoMsg)

namespace bedwise::platform {

namespace {

const QLoggingCategory& qtCategory(logging::Category c) {
  switch (c) {
    case logging::Category::Store: return lcStore();
    case logging::Category::Service: return lcService();
    case logging::Category::Http:
    case logging::Category::Count: break;
  }
  return lcHttp();
}

QtMsgType qtType(logging::Level l) {
  switch (l) {
    case logging::Level::Debug: return QtDebugMsg;
    case logging::Level::Info: return QtInfoMsg;
    case logging::Level::Warning: return QtWarningMsg;
    case logging::Level::Critical:
    case logging::Level::Off: break;
  }
  return QtCriticalMsg;
}

class QtLogSink : public logging::Sink {
 public:
  logging::Level threshold(logging::Category c) const override {
    const QLoggingCategory& q = qtCategory(c);
    if (q.isDebugEnabled()) return logging::Level::Debug;
    if (q.isInfoEnabled()) return logging::Level::Info;
    if (q.isWarningEnabled()) return logging::Level::Warning;
    if (q.isCriticalEnabled()) return logging::Level::Critical;
    return logging::Level::Off;
  }

  void write(logging::Category c, logging::Level l, std::string_view message) override {
    const QLoggingCategory& q = qtCategory(c);
    const QtMsgType type = qtType(l);
    if (!q.isEnabled(type)) return;
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    QMessageLogger logger(nullptr, 0, nullptr, q.categoryName());
    switch (type) {
      case QtDebugMsg: logger.debug().noquote() << text; break;
      case QtInfoMsg: logger.info().noquote() << text; break;
      case QtWarningMsg: logger.warning().noquote() << text; break;
      default: logger.critical().noquote() << text; break;
    }
  }
};

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Rules changed (setFilterRules): Qt sets each category's levels through the filter; the core's
// thresholds follow once one of the core's categories has its new levels.
void followRules(QLoggingCategory* category) {
  if (previousFilter) previousFilter(category);
  const char* name = category->categoryName();
  if (qstrcmp(name, "bedwise.store") == 0 || qstrcmp(name, "bedwise.service") == 0 ||
      qstrcmp(name, "bedwise.http") == 0)
    logging::refresh();
}

}  // namespace

void routeCoreLogToQt() {
  static bool routed = false;
  if (routed) return;
  routed = true;
  // Installing asks for the core's categories, so they exist before the filter runs: a category
  // made inside the filter would wait for the lock Qt holds while it calls the filter.
  logging::install(std::make_shared<QtLogSink>());
  previousFilter = QLoggingCategory::installFilter(followRules);
}

}  // namespace bedwise::platform
