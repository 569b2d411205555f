/*
 * Turns notices and request activity from the record service into one message on a banner that
 * hides itself when there is no problem. Both inputs end in show(), which records the current
 * problem in problem_; later events consult it to decide whether they may replace the message. Two
 * delayed calls on the clock add timing: one reports a request that stays unanswered, the other
 * takes down word of a merge. Their handles are 0 when nothing is pending.
 */
#include "app/window/ServiceBanner.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

#include "store/BackendClient.h"

namespace bedwise::app {

QString serviceProblemText(ServiceProblem problem, const QString& service, const QString& detail) {
  switch (problem) {
    case ServiceProblem::None: return {};
    case ServiceProblem::Unreachable:
      return QCoreApplication::translate(
                 "bedwise::app::ServiceBanner",
                 "Can't reach %1. Changes are kept on this device and saved when the service answers.")
          .arg(service);
    // The name starts this sentence, so its first letter is raised: "the record service at box"
    // becomes "The record service at box".
    case ServiceProblem::NotAnswering:
      return QCoreApplication::translate(
                 "bedwise::app::ServiceBanner",
                 "%1 is not answering. Changes are kept on this device and saved when the service answers.")
          .arg(service.left(1).toUpper() + service.mid(1));
    case ServiceProblem::SaveFailed:
      // Both values go in through one arg() call, so a percent sign in the service name is not
      // taken for a placeholder. The detail is cut to 120 characters, and its brackets vanish when
      // it is empty.
      return QCoreApplication::translate(
                 "bedwise::app::ServiceBanner",
                 "A change could not be saved to %1%2. It is kept on this device and sent again with the next "
                 "change.")
          .arg(service, detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail.left(120)));
    case ServiceProblem::Untrusted:
      //: %1 is why, as the TLS library says it: "self-signed certificate"
      return QCoreApplication::translate("bedwise::app::ServiceBanner",
                                         "The record service's certificate is not trusted: %1")
          .arg(detail.left(160));
    case ServiceProblem::Overwrote:
      //: %1 names what was changed on both devices: "tonight's times, settings"
      return QCoreApplication::translate("bedwise::app::ServiceBanner",
                                         "Another device had changed %1 too; the change made here replaced it.")
          .arg(detail);
  }
  return {};
}

QString serviceDisplayName(const QString& serverAddress) {
  if (serverAddress.isEmpty())
    return QCoreApplication::translate("bedwise::app::ServiceBanner", "the built-in record service");
  const QUrl url(serverAddress);
  // QUrl gives port -1 when the address has none, so only an explicit port is shown: host "box"
  // with port 8443 reads "box:8443". An address in which QUrl finds no host is shown as it was
  // given.
  const QString host = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
  return QCoreApplication::translate("bedwise::app::ServiceBanner", "the record service at %1")
      .arg(host.isEmpty() ? serverAddress : host);
}

ServiceBanner::ServiceBanner(QString service, platform::Clock& clock, QWidget* parent)
    : QFrame(parent), service_(std::move(service)), clock_(clock) {
  setObjectName(QStringLiteral("serviceBanner"));
  setAccessibleName(tr("Record service"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setAccessibleName(tr("Record service problem"));
  row->addWidget(label_);
  hide();
}

// The pending calls capture this, so they must be cancelled before the banner goes.
ServiceBanner::~ServiceBanner() {
  if (waiting_) clock_.cancel(waiting_);
  if (told_) clock_.cancel(told_);
}

QString ServiceBanner::text() const { return label_->text(); }

void ServiceBanner::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // In a window at its least size the wrapped message still gets all its lines.
  const int lines = label_->heightForWidth(label_->width());
  // Setting the minimum only when it differs avoids needless layout passes from inside a resize.
  // heightForWidth() can be -1, which is skipped.
  if (lines > 0 && label_->minimumHeight() != lines) label_->setMinimumHeight(lines);
}

// Overwrites whatever was shown; callers that must respect an earlier problem check problem_
// first. None gives an empty text and hides the banner.
void ServiceBanner::show(ServiceProblem problem, const QString& detail) {
  problem_ = problem;
  const QString text = serviceProblemText(problem, service_, detail);
  label_->setText(text);
  label_->setAccessibleDescription(text);
  setAccessibleDescription(text);
  setVisible(problem != ServiceProblem::None);
}

void ServiceBanner::notice(const store::ServiceNotice& notice) {
  using Kind = store::ServiceNotice::Kind;
  switch (notice.kind) {
    case Kind::Answered:
      if (waiting_) clock_.cancel(waiting_);
      waiting_ = 0;
      // Word of a merge stays for a while after the save it came with was answered.
      if (problem_ != ServiceProblem::Overwrote) show(ServiceProblem::None);
      break;
    case Kind::Unreachable:
      // A refused save or an untrusted certificate says more than a retry does; kept until
      // something succeeds.
      if (problem_ != ServiceProblem::SaveFailed && problem_ != ServiceProblem::Untrusted)
        show(ServiceProblem::Unreachable);
      break;
    case Kind::SaveFailed: show(ServiceProblem::SaveFailed, QString::fromStdString(notice.detail)); break;
    case Kind::Untrusted: show(ServiceProblem::Untrusted, QString::fromStdString(notice.detail)); break;
    case Kind::Overwrote:
      show(ServiceProblem::Overwrote, QString::fromStdString(notice.detail));
      // A second merge restarts the time, otherwise the first one's call would take the new
      // message down early.
      if (told_) clock_.cancel(told_);
      told_ = clock_.callLater(kOverwroteShownFor, [this] {
        told_ = 0;
        // Another problem may have taken the banner over in the meantime, and it must stay.
        if (problem_ == ServiceProblem::Overwrote) show(ServiceProblem::None);
      });
      break;
  }
}

void ServiceBanner::activityChanged(bool requestsUnderWay) {
  if (!requestsUnderWay) {
    if (waiting_) clock_.cancel(waiting_);
    waiting_ = 0;
    return;
  }
  // Further reports of activity do not push the deadline back; it counts from the first one since
  // the wait was last cleared.
  if (waiting_) return;
  waiting_ = clock_.callLater(kNotAnsweringAfter, [this] {
    waiting_ = 0;
    // Silence is the weakest news, so it never replaces a message already showing.
    if (problem_ == ServiceProblem::None) show(ServiceProblem::NotAnswering);
  });
}

}  // namespace bedwise::app
