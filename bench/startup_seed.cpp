// Puts a set-up device record (fourteen nights of history, tonight's bedtime and wake time chosen)
// into Bedwise's embedded record service, as the screenshots and the start-up benchmark need it.
// Usage: bedwise-startup-seed --data-dir DIR [--sleeping] [--varied]
// --varied: a late night, a short one and a night left out of the debt among them (for the
// history's picture).
#include <QCoreApplication>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/start/DeploymentSettings.h"
#include "platform/DeviceIdentity.h"
#include "record/SleepRecord.h"
#include "service/EmbeddedService.h"
#include "store/BackendClient.h"
#include "store/RecordStore.h"

namespace {

using bedwise::Date;
using bedwise::wire::Value;

// Today's (or a past day's) local time of day as an instant.
Date localTime(int daysFromToday, int hour, int minute) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_mday += daysFromToday;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return Date{std::chrono::seconds{std::mktime(&tm)}};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool sleeping = args.removeAll(QStringLiteral("--sleeping")) > 0;
  const bool varied = args.removeAll(QStringLiteral("--varied")) > 0;
  auto resolved = bedwise::app::resolveDeploymentSettings(args, QProcessEnvironment::systemEnvironment());
  if (resolved.action != bedwise::app::SettingsResult::Action::Run || !resolved.settings.usesEmbeddedService()) {
    std::fprintf(stderr,
                 "usage: bedwise-startup-seed --data-dir DIR [--sleeping] [--varied] (embedded service only)\n");
    return 2;
  }
  auto settings = resolved.settings;
  QString error;
  if (!bedwise::app::ensureEmbeddedCredentials(settings, &error)) {
    std::fprintf(stderr, "bedwise-startup-seed: %s\n", qPrintable(error));
    return 1;
  }
  const std::string dir = settings.dataDirectory.toStdString();
  bedwise::service::EmbeddedService service(dir + "/service", settings.applicationId.toStdString(),
                                            settings.clientKey.toStdString());
  bedwise::store::ClientSettings client;
  client.serverAddress = bedwise::service::EmbeddedService::kAddress;
  client.dataDirectory = dir + "/client";
  auto backend = std::make_shared<bedwise::store::BackendClient>(service.transport(), client);
  bedwise::store::RecordStore store(backend);
  store.configureStore(settings.applicationId.toStdString(), settings.clientKey.toStdString());
  const std::string className = bedwise::record::classNameForVendorIdentifier(
      bedwise::platform::vendorIdentifier(settings.dataDirectory).toStdString());

  auto record = store.fetchFirstRecord(className);
  if (!record) {
    if (store.countRecords(className) != 0) {
      std::fprintf(stderr, "bedwise-startup-seed: the record service did not answer\n");
      return 1;
    }
    record = store.makeRecord(className);
    for (auto& [key, value] : bedwise::record::firstLaunchValues()) record->writeKey(key, value);
  }

  // Thirteen past nights around 11 pm to 7 am, a little short of eight hours on most, and tonight
  // (entry 13) from 10:45 pm to 6:45 am.
  bedwise::wire::Array beds, wakes;
  for (int night = 0; night < 13; ++night) {
    const int daysAgo = 13 - night;
    const int lateBy = (night * 7) % 40;  // minutes after 11 pm
    beds.emplace_back(localTime(-daysAgo - 1, 23, lateBy));
    wakes.emplace_back(localTime(-daysAgo, 6, 40 + (night * 3) % 20));
  }
  if (varied) {
    beds[4] = localTime(-9, 1, 40);  // late: 1:40 am to 8:10 am
    wakes[4] = localTime(-9, 8, 10);
    beds[8] = localTime(-6, 23, 50);  // short: 11:50 pm to 4:55 am
    wakes[8] = localTime(-5, 4, 55);
    beds[10] = localTime(-2, 22, 0);  // a bedtime more than a day after its wake time: not counted
  }
  beds.emplace_back(localTime(0, 22, 45));
  wakes.emplace_back(localTime(1, 6, 45));
  record->writeKey(bedwise::record::key::wantHrs, Value(8));
  record->writeKey(bedwise::record::key::wantMins, Value(0.0));
  record->writeKey(bedwise::record::key::isSetUp, Value(1));
  record->writeKey(bedwise::record::key::bedtimes, Value::array(std::move(beds)));
  record->writeKey(bedwise::record::key::waketimes, Value::array(std::move(wakes)));
  record->writeKey(bedwise::record::key::bedtimeSet, Value(sleeping ? 0 : 1));
  record->writeKey(bedwise::record::key::waketimeSet, Value(sleeping ? 0 : 1));
  record->writeKey(bedwise::record::key::isSleeping, Value(sleeping ? 1 : 0));
  record->queueSave();
  record->waitForSaves();
  if (record->isNew()) {
    std::fprintf(stderr, "bedwise-startup-seed: the record was not saved\n");
    return 1;
  }
  return 0;
}
