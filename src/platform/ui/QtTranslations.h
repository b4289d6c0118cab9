#pragma once

#include <QLocale>

namespace ui {

// Makes Qt's own texts and formats (print and file dialogs, calendar, key
// names, standard buttons) speak the operator's language, Brazilian
// Portuguese, whatever the machine's default locale: installs Qt's
// translation of that language into the running application, once, and
// makes its locale the default. Returns whether the translation was found
// (Debian's qt6-translations-l10n); without it the locale still applies.
bool installQtTranslations(const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));

} // namespace ui
