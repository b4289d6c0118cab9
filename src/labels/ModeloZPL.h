#pragma once

#include "TextoZPL.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ZPL program of a template layout, bound to the columns of its data
// query, and its filling with one row of that query.
//
// A placeholder is "<<" + column name + ">>" or "<<UNICODE " + column name +
// ">>". A column's placeholders are recognised only when one of them is
// spelled in the program exactly as the column is named; then every spelling
// of it, in any letter case, is filled. When several columns could fill the
// same placeholder, the first one in column order does. UNICODE placeholders
// take the column's text as hexadecimal UTF-16 and put the characters it
// spells.
//
// The program is filled in one pass: text that came from a value is never
// searched for placeholders again, so a value holding "<<X>>" prints as it
// is. Values are data, never printer commands (see TextoZPL).
class ModeloZPL {
public:
    ModeloZPL(const QString &modelo, const QStringList &colunas);

    // The program filled from one row, its values in column order.
    QString preencher(const QList<core::Variant> &valores) const;
    // The same before the printer's reading: which parts are values.
    TextoZPL montar(const QList<core::Variant> &valores) const;

private:
    // A placeholder of the program that a column fills.
    struct Marcador {
        qsizetype inicio;
        qsizetype fim; // one past the closing ">>"
        qsizetype coluna;
        bool unicode;
    };

    QString m_modelo;
    QList<Marcador> m_marcadores;
};
