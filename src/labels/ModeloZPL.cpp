#include "ModeloZPL.h"

#include "base/Utilitarios.h"

#include <QHash>
#include <QSet>

namespace {

struct Candidato {
    qsizetype inicio;
    qsizetype fim;
    QString nome;
};

// Every "<<…>>" of the program, overlapping ones included ("<<<A>>" holds
// "<<A>>"); a name runs to the next ">>" and never holds "<<". Both searches
// only move forward, so the scan stays linear.
QList<Candidato> candidatos(const QString &modelo)
{
    QList<Candidato> lista;
    const QLatin1StringView abre("<<");
    const QLatin1StringView fecha(">>");
    qsizetype proximoFecha = -1;
    qsizetype proximoAbre = 0; // the first "<<" from i + 2 on, -1 when none
    for (qsizetype i = modelo.indexOf(abre); i >= 0; i = modelo.indexOf(abre, i + 1)) {
        if (proximoFecha < i + 2) {
            proximoFecha = modelo.indexOf(fecha, i + 2);
            if (proximoFecha < 0)
                break;
        }
        if (proximoAbre >= 0 && proximoAbre < i + 2)
            proximoAbre = modelo.indexOf(abre, i + 2);
        if (proximoAbre >= 0 && proximoAbre + 2 <= proximoFecha)
            continue;
        lista.append({i, proximoFecha + 2, modelo.mid(i + 2, proximoFecha - i - 2)});
    }
    return lista;
}

} // namespace

ModeloZPL::ModeloZPL(const QString &modelo, const QStringList &colunas) : m_modelo(modelo)
{
    const QList<Candidato> lista = candidatos(m_modelo);
    if (lista.isEmpty())
        return;
    QSet<QString> escritos;
    for (const Candidato &c : lista)
        escritos.insert(c.nome);
    // Names the scan cannot see are asked of the text itself.
    auto escrito = [&](const QString &nome) {
        if (nome.contains(QLatin1Char('>')) || nome.contains(QLatin1String("<<")))
            return m_modelo.contains(QStringLiteral("<<") + nome + QStringLiteral(">>"));
        return escritos.contains(nome);
    };

    // Which column fills each spelling: the first, in column order, whose
    // plain or UNICODE placeholder the program spells exactly.
    QHash<QString, std::pair<qsizetype, bool>> porChave;
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const QString unicode = QStringLiteral("UNICODE ") + colunas.at(i);
        for (const bool u : {false, true}) {
            const QString &nome = u ? unicode : colunas.at(i);
            if (!escrito(nome))
                continue;
            const QString chave = nome.toCaseFolded();
            if (!porChave.contains(chave))
                porChave.insert(chave, {i, u});
        }
    }
    qsizetype livre = 0;
    for (const Candidato &c : lista) {
        if (c.inicio < livre)
            continue;
        const auto achado = porChave.constFind(c.nome.toCaseFolded());
        if (achado == porChave.constEnd())
            continue;
        m_marcadores.append({c.inicio, c.fim, achado->first, achado->second});
        livre = c.fim;
    }
}

QString ModeloZPL::preencher(const QList<core::Variant> &valores) const
{
    return montar(valores).texto();
}

TextoZPL ModeloZPL::montar(const QList<core::Variant> &valores) const
{
    TextoZPL texto;
    texto.reservar(m_modelo.size() + 256);
    qsizetype copiado = 0;
    for (const Marcador &m : m_marcadores) {
        const QString valor =
            m.coluna < valores.size() ? valores.at(m.coluna).toString() : QString();
        texto.acrescentarModelo(QStringView(m_modelo).mid(copiado, m.inicio - copiado));
        texto.acrescentarValor(m.unicode ? HexParaTexto(valor) : valor);
        copiado = m.fim;
    }
    texto.acrescentarModelo(QStringView(m_modelo).mid(copiado));
    return texto;
}
