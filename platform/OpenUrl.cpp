/*
 * Hands a web address to the desktop's opener after a check of its scheme and host, and reports
 * whether it was taken.
 */
#include "platform/OpenUrl.h"

#include <QDesktopServices>

#include "platform/LogCategories.h"

namespace bedwise::platform {

bool isOpenableUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool openUrl(const QUrl& url) {
  if (!isOpenableUrl(url)) {
    // The address is logged without its user name and password.
    qCWarning(lcUi).noquote() << "Not opening" << url.toString(QUrl::RemoveUserInfo)
                              << "- only web addresses are opened";
    return false;
  }
  return QDesktopServices::openUrl(url);
}

}  // namespace bedwise::platform
