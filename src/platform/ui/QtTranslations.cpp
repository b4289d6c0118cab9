#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "producao.ui.translations")

} // namespace

bool installQtTranslations(const QLocale &locale)
{
    QLocale::setDefault(locale);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // One translator for the life of the application, whoever calls first.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *loaded = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!loaded->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcTranslations) << "Qt's translation for" << locale.name() << "not found in"
                                  << folder << "- Qt's own texts stay in English";
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

} // namespace ui
