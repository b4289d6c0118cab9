// Fuzz target for the Oracle-dialect adapter: the tokenizer and the
// rewriter, without a database. The input is a statement as UTF-8 text.
//
// The tokens cover the text exactly ("::" stands for ":", a quoted bind
// name loses its quotes) and each starts as its kind says. A statement is
// either translated or refused with db::Error, never anything else; a
// translation's text tokenizes and its "?N" slots are exactly the
// statement's own binds.
//
// The same entry point replays the committed corpus in the unit tests.

#include "platform/db/Error.h"
#include "platform/db/OracleAdapter.h"
#include "platform/db/SqlToken.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool condicao)
{
    if (!condicao)
        std::abort();
}

const db::OracleAdapter &adaptador()
{
    static const db::OracleAdapter a(db::OracleAdapter::Catalog{
        [](const QString &nome) {
            return nome.startsWith(QLatin1String("ZAVRA.PKG_")) ||
                   nome.startsWith(QLatin1String("ZAVRA_PCP.PKG_"));
        },
        [](const QString &nome) { return nome.contains(QLatin1String(".V_")); },
        [](const QString &tabela) {
            QHash<QString, db::SqlType> tipos;
            if (tabela == QLatin1String("ZAVRA_PCP.ITEM")) {
                tipos.insert(QStringLiteral("ID"), db::SqlType::Number);
                tipos.insert(QStringLiteral("NOME"), db::SqlType::Text);
                tipos.insert(QStringLiteral("DATA"), db::SqlType::Date);
            }
            return tipos;
        }});
    return a;
}

bool identificador(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Walks the text along the tokens.
void confereTokens(const QString &sql, const QList<db::SqlToken> &tokens)
{
    using K = db::SqlTokenKind;
    qsizetype p = 0;
    for (const db::SqlToken &t : tokens) {
        verifica(!t.text.isEmpty());
        const QChar c = t.text.front();
        switch (t.kind) {
        case K::Space:
            for (const QChar s : t.text)
                verifica(s.isSpace());
            break;
        case K::Comment:
            verifica(t.text.startsWith(QLatin1String("--")) ||
                     t.text.startsWith(QLatin1String("/*")));
            break;
        case K::String:
        case K::QuotedIdent:
            verifica(t.text.size() >= 2 && c == t.text.back() &&
                     c == QLatin1Char(t.kind == K::String ? '\'' : '"'));
            break;
        case K::Bind:
            verifica(c == QLatin1Char(':'));
            break;
        case K::Ident:
            verifica(identificador(c));
            break;
        case K::Number:
            verifica(c.isDigit() || c == QLatin1Char('.'));
            break;
        case K::Punct:
            break;
        }
        if (t.kind == K::Punct && t.text == QLatin1String(":") &&
            sql.mid(p, 2) == QLatin1String("::")) {
            p += 2;
        } else if (sql.mid(p, t.text.size()) == t.text) {
            p += t.text.size();
        } else {
            const QString citado = QLatin1String(":\"") + t.text.mid(1) + QLatin1Char('"');
            verifica(t.kind == K::Bind && sql.mid(p, citado.size()) == citado);
            p += citado.size();
        }
    }
    verifica(p == sql.size());
}

// The "?N" slots of the translation's steps.
QSet<int> vagas(const db::Translation &tr)
{
    QSet<int> usadas;
    for (const db::TranslatedStep &passo : tr.steps) {
        if (passo.kind != db::TranslatedStep::Kind::Sql)
            continue;
        const QList<db::SqlToken> t = db::tokenizeSql(passo.sql);
        for (qsizetype i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != db::SqlTokenKind::Punct || t[i].text != QLatin1String("?"))
                continue;
            verifica(t[i + 1].kind == db::SqlTokenKind::Number);
            // A slot is followed by whatever followed the bind: "?1.5".
            qsizetype digitos = 0;
            while (digitos < t[i + 1].text.size() &&
                   t[i + 1].text.at(digitos) >= QLatin1Char('0') &&
                   t[i + 1].text.at(digitos) <= QLatin1Char('9'))
                ++digitos;
            bool ok = false;
            usadas.insert(t[i + 1].text.left(digitos).toInt(&ok));
            verifica(ok);
        }
    }
    return usadas;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QList<db::SqlToken> tokens;
    try {
        tokens = db::tokenizeSql(sql);
    } catch (const db::Error &) {
        return 0;
    }
    confereTokens(sql, tokens);

    db::Translation tr;
    try {
        tr = adaptador().translate(sql);
    } catch (const db::Error &) {
        return 0;
    }

    // Every bind of the statement has its slot, and no slot names another.
    // A "?" of the statement's own passes through as it is.
    for (const db::SqlToken &t : tokens)
        if (t.kind == db::SqlTokenKind::Punct && t.text == QLatin1String("?"))
            return 0;
    const QStringList binds = db::OracleAdapter::bindNames(sql);
    QSet<int> esperadas;
    for (const QString &b : tr.bindNames) {
        verifica(binds.contains(b));
        esperadas.insert(static_cast<int>(esperadas.size()) + 1);
    }
    verifica(vagas(tr) == esperadas);
    return 0;
}
