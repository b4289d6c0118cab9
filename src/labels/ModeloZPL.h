#pragma once

#include "platform/db/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ZPL program of a template layout and its filling with one data row.
//
// A placeholder is "<<" + column name + ">>" or "<<UNICODE " + column name +
// ">>". A column's placeholders are recognised only when one of them is
// spelled exactly as the column is named; then every spelling of it, in any
// letter case, is replaced. UNICODE placeholders take the column's text as
// hexadecimal UTF-16 and put the characters it spells.
//
// Values come from the database and are data, never printer commands: in a
// substituted value every ZPL command prefix (caret and tilde, or the
// characters the template itself chose with ^CC, ~CC, ^CT or ~CT) becomes a
// blank, so that a value can neither end a field nor start a command.
class ModeloZPL {
public:
    explicit ModeloZPL(QString modelo);

    const QString &modelo() const { return m_modelo; }
    // The template filled from one row; colunas and valores go together.
    QString preencher(const QStringList &colunas, const QList<db::Variant> &valores) const;
    // A value with the template's command prefixes made blanks.
    QString neutralizar(QString valor) const;

    // The command prefixes a ZPL program uses: caret and tilde and any the
    // program switches to.
    static QString prefixosDeComando(const QString &programa);

private:
    QString m_modelo;
    QString m_prefixos;
};
