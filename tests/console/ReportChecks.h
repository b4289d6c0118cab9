#pragma once

#include "platform/report/Report.h"

#include <QString>
#include <QStringList>

// Texts of a report that do not fit their boxes: a text that does not wrap
// must be no wider than its box, and a wrapped one no taller than the band
// lets it be. One entry per offence, naming the text.
inline QStringList textosQueNaoCabem(const report::Report &r)
{
    QStringList problems;
    auto check = [&](const report::Band &band, const QString &where) {
        for (int i = 0; i < band.elements().size(); ++i) {
            const report::Element &e = band.elements()[i];
            if (e.kind != report::Element::Kind::Text ||
                e.variable != report::Element::Variable::None)
                continue;
            const report::TextBlock &b = band.block(i);
            if (b.naturalWidthMm() > e.rectMm.width() + 0.01)
                problems.append(QStringLiteral("%1: \"%2\" is %3 mm wide in %4 mm")
                                    .arg(where, e.text)
                                    .arg(b.naturalWidthMm())
                                    .arg(e.rectMm.width()));
            const qreal room = e.grows || e.stretches
                                   ? e.rectMm.height() + band.heightMm() - band.baseHeightMm()
                                   : e.rectMm.height();
            if (b.heightMm() > room + 0.01)
                problems.append(QStringLiteral("%1: \"%2\" is %3 mm high in %4 mm")
                                    .arg(where, e.text)
                                    .arg(b.heightMm())
                                    .arg(room));
        }
    };
    check(r.header(), QStringLiteral("header"));
    check(r.footer(), QStringLiteral("footer"));
    for (int i = 0; i < r.details().size(); ++i)
        check(r.details()[i], QStringLiteral("row %1").arg(i + 1));
    return problems;
}
