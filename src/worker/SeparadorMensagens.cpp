#include "SeparadorMensagens.h"

namespace {

bool branco(QChar c)
{
    return c.unicode() <= 0x20;
}

bool fimDeLinha(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The weight of a box string starts at position 26.
constexpr qsizetype kInicioPeso = 26;

} // namespace

QStringList SeparadorMensagens::receber(const QString &texto)
{
    QStringList saida;
    const bool torfresma = m_regra == Regra::CaixaTorfresma;
    for (const QChar c : texto) {
        if (m_descartando) {
            if (fimDeLinha(c) || (torfresma && c == QLatin1Char('g')))
                m_descartando = false;
            continue;
        }
        if (fimDeLinha(c)) {
            fecha(saida);
            continue;
        }
        if (m_pendente.isEmpty() && branco(c))
            continue;
        m_pendente += c;
        const bool fimDaCaixa =
            torfresma && c == QLatin1Char('g') && m_pendente.size() >= kInicioPeso;
        if (m_pendente.size() > m_maximo) {
            // A box string that ends on the character past the limit is
            // dropped whole; anything else up to its end.
            m_pendente.clear();
            m_descartando = !fimDaCaixa;
            ++m_descartes;
        } else if (fimDaCaixa) {
            fecha(saida);
        }
    }
    return saida;
}

QStringList SeparadorMensagens::encerrar()
{
    QStringList saida;
    if (m_descartando) {
        m_descartando = false;
        return saida;
    }
    if (m_regra == Regra::FimDeLinha)
        fecha(saida);
    return saida;
}

void SeparadorMensagens::limpar()
{
    m_pendente.clear();
    m_descartando = false;
}

void SeparadorMensagens::fecha(QStringList &saida)
{
    qsizetype fim = m_pendente.size();
    while (fim > 0 && branco(m_pendente.at(fim - 1)))
        --fim;
    if (fim > 0)
        saida.append(m_pendente.left(fim));
    m_pendente.clear();
}
