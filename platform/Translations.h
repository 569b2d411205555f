#pragma once
// The texts in the person's language: Bedwise's own translation (":/i18n/bedwise_<lang>.qm", built
// from resources/translations/) and Qt's for its standard buttons and dialogs. With no translation
// for the language, or an English or C locale, the texts stay the English ones they are written in.
#include <QLocale>

class QCoreApplication;

namespace bedwise::platform {

// Installs the translators for locale on app; returns whether Bedwise's own translation was found.
bool installTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace bedwise::platform
