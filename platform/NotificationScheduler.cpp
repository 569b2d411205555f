#include "platform/NotificationScheduler.h"

#include "platform/AtomicFile.h"
#include "platform/LogCategories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <set>

namespace bedwise::platform {

namespace {

constexpr const char* kFileName = "notifications.json";
constexpr int kFormat = 1;
// The longest single wait. A QTimer counts monotonic time, which stands still while the machine
// sleeps; a resume the clock does not report is still noticed within this.
constexpr Millis kLongestWait{60'000};
// Far more than the schedule ever holds (a few dozen entries of a few hundred bytes, a few thousand
// in the kill test): a larger
// file is not one this program wrote, and is not read into memory.
constexpr std::size_t kMostScheduleBytes = std::size_t{8} << 20;

QString isoOf(Date d) { return QDateTime::fromMSecsSinceEpoch(millisOf(d), Qt::UTC).toString(Qt::ISODateWithMs); }

bool dateFromIso(const QString& text, Date* out) {
  const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) return false;
  *out = dateFromMillis(t.toMSecsSinceEpoch());
  return true;
}

QJsonObject toJson(const LocalNotification& n) {
  return QJsonObject{{"id", QString::fromStdString(n.id)},
                     {"fireDate", isoOf(n.fireDate)},
                     {"alertBody", QString::fromStdString(n.alertBody)},
                     {"alertAction", QString::fromStdString(n.alertAction)},
                     {"soundName", QString::fromStdString(n.soundName)},
                     {"timeZone", QString::fromStdString(n.timeZone)},
                     {"tag", QString::fromStdString(n.tag)}};
}

bool fromJson(const QJsonValue& value, LocalNotification* out) {
  if (!value.isObject()) return false;
  const QJsonObject o = value.toObject();
  if (!o.value("id").isString() || o.value("id").toString().isEmpty()) return false;
  if (!o.value("fireDate").isString() || !dateFromIso(o.value("fireDate").toString(), &out->fireDate)) return false;
  // Each optional: a file from before a field was kept still loads.
  for (const char* text : {"alertBody", "alertAction", "soundName", "timeZone", "tag"})
    if (!o.value(text).isString() && !o.value(text).isUndefined()) return false;
  out->id = o.value("id").toString().toStdString();
  out->alertBody = o.value("alertBody").toString().toStdString();
  out->alertAction = o.value("alertAction").toString().toStdString();
  out->soundName = o.value("soundName").toString().toStdString();
  out->timeZone = o.value("timeZone").toString().toStdString();
  out->tag = o.value("tag").toString().toStdString();
  return true;
}

}  // namespace

struct NotificationScheduler::Impl {
  Clock& clock;
  QString dataDir;
  std::vector<LocalNotification> pending;  // earliest first; equal dates in scheduling order
  std::set<std::string> missed;            // ids already due when read at start-up
  Delivery delivery;
  Clock::TimerId timer = 0;
  Clock::ListenerId jumps = 0;

  Impl(Clock& c, QString dir) : clock(c), dataDir(std::move(dir)) {}

  DeliveryKind kindOf(const LocalNotification& n, Date now) {
    if (missed.erase(n.id) != 0) return DeliveryKind::Missed;
    const auto late = now - n.fireDate;
    if (late > kMissedAfter) return DeliveryKind::Missed;
    if (late >= kLateAfter) return DeliveryKind::Late;
    return DeliveryKind::OnTime;
  }

  QString path() const { return QDir(dataDir).filePath(kFileName); }

  void insert(LocalNotification n) {
    auto at = std::upper_bound(pending.begin(), pending.end(), n.fireDate,
                               [](Date d, const LocalNotification& p) { return d < p.fireDate; });
    pending.insert(at, std::move(n));
  }

  // A file that cannot be read as ours is set aside, not overwritten, so nothing in it is lost.
  void setAside(const QString& why) {
    const QString bak = path() + QStringLiteral(".bak");
    QFile::remove(bak);
    if (!QFile::rename(path(), bak)) QFile::remove(path());
    qCWarning(lcNotify).noquote() << "Pending notifications:" << why << "- kept the file as" << bak
                                  << "and started empty";
  }

  void load() {
    removeLeftoverTemporaries(path());
    QString why;
    bool missing = false;
    const std::optional<QByteArray> text = readOwnFile(path(), kMostScheduleBytes, &why, &missing);
    if (missing) return;
    if (!text) {
      // Not set aside: a link or a pipe there is not ours to move. The next save replaces the name.
      qCWarning(lcNotify).noquote() << "Pending notifications:" << why << "- started empty";
      return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return setAside("not a JSON object");
    const QJsonObject root = doc.object();
    if (root.value("format").toInt() != kFormat || !root.value("notifications").isArray())
      return setAside("unknown layout");
    std::vector<LocalNotification> read;
    std::set<std::string> ids;
    const QJsonArray entries = root.value("notifications").toArray();
    for (const auto& v : entries) {
      LocalNotification n;
      if (!fromJson(v, &n) || !ids.insert(n.id).second) return setAside("a malformed entry");
      read.push_back(std::move(n));
    }
    const Date now = clock.now();
    for (auto& n : read) {
      if (n.fireDate <= now) missed.insert(n.id);
      insert(std::move(n));
    }
  }

  void save() const {
    if (!QDir().mkpath(dataDir)) {
      qCWarning(lcNotify).noquote() << "Pending notifications: cannot make" << dataDir;
      return;
    }
    QJsonArray list;
    for (const auto& n : pending) list.append(toJson(n));
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"format", kFormat}, {"notifications", list}}).toJson(QJsonDocument::Indented);
    QString error;
    if (!writeFileAtomically(path(), bytes, &error)) qCWarning(lcNotify).noquote() << "Pending notifications:" << error;
  }

  void disarm() {
    if (timer) clock.cancel(timer);
    timer = 0;
  }

  void arm(NotificationScheduler* owner) {
    disarm();
    if (pending.empty()) return;
    const Millis wait = std::clamp(pending.front().fireDate - clock.now(), Millis{0}, kLongestWait);
    timer = clock.callLater(wait, [this, owner] {
      timer = 0;
      owner->deliverDue();
    });
  }
};

NotificationScheduler::NotificationScheduler(Clock& clock, QString dataDir) : d_(new Impl(clock, std::move(dataDir))) {
  d_->load();
  // An armed timer may have slept through its time; without one the app's first call is awaited.
  d_->jumps = clock.onWallClockJump([this] {
    if (d_->timer) deliverDue();
  });
}

NotificationScheduler::~NotificationScheduler() {
  d_->clock.removeWallClockJumpListener(d_->jumps);
  d_->disarm();
  delete d_;
}

std::string NotificationScheduler::scheduleLocalNotification(LocalNotification notification) {
  notification.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  const std::string id = notification.id;
  d_->insert(std::move(notification));
  d_->save();
  d_->arm(this);
  return id;
}

void NotificationScheduler::cancelLocalNotification(const std::string& id) {
  auto it = std::find_if(d_->pending.begin(), d_->pending.end(), [&](const auto& n) { return n.id == id; });
  if (it == d_->pending.end()) return;
  d_->pending.erase(it);
  d_->missed.erase(id);
  d_->save();
  d_->arm(this);
}

std::vector<LocalNotification> NotificationScheduler::scheduledLocalNotifications() const { return d_->pending; }

void NotificationScheduler::setDelivery(Delivery delivery) { d_->delivery = std::move(delivery); }

void NotificationScheduler::deliverDue() {
  const Date now = d_->clock.now();
  auto firstLater =
      std::find_if(d_->pending.begin(), d_->pending.end(), [&](const auto& n) { return n.fireDate > now; });
  std::vector<LocalNotification> due(std::make_move_iterator(d_->pending.begin()), std::make_move_iterator(firstLater));
  d_->pending.erase(d_->pending.begin(), firstLater);
  // Written before anyone is told, so a delivery that ends the program cannot ring twice.
  if (!due.empty()) d_->save();
  d_->arm(this);
  for (const auto& n : due) {
    const DeliveryKind kind = d_->kindOf(n, now);
    if (d_->delivery) d_->delivery(n, kind);
  }
}

}  // namespace bedwise::platform
