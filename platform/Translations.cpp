/*
 * Looks for Qt's own texts among its library files and for Bedwise's in the embedded resources,
 * leaving each translator to app once it is installed.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace bedwise::platform {

bool installTranslations(QCoreApplication& app, const QLocale& locale) {
  if (locale.language() == QLocale::C || locale.language() == QLocale::English) return false;
  auto* qt = new QTranslator(&app);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  else
    delete qt;
  // Installed after Qt's: translators are searched from the latest back, so Bedwise's wording
  // comes first.
  auto* own = new QTranslator(&app);
  if (!own->load(locale, QStringLiteral("bedwise"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    delete own;
    return false;
  }
  QCoreApplication::installTranslator(own);
  return true;
}

}  // namespace bedwise::platform
