#include "TextStyle.h"

#include <QFontDatabase>

namespace report {

QString installedFamily(const QString &family)
{
    if (QFontDatabase::hasFamily(family) ||
        family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
        return family;
    for (const char *candidate :
         {"Liberation Sans", "Arimo", "Helvetica", "Nimbus Sans", "DejaVu Sans Condensed"}) {
        const QString name = QString::fromLatin1(candidate);
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return family;
}

QFont TextStyle::font() const
{
    QFont f(installedFamily(family));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

} // namespace report
