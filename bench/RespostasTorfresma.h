#pragma once

// The replies of a "Torfresma" line on its connection, which carry no
// terminator: "200: Transação OK", or "400: " and one of the error texts,
// sent whole one after another.

#include "worker/ErrosProducao.h"

#include <QByteArray>
#include <QString>

namespace linhademo {

// The length of the reply at the start of `dados` once it is all there; 0
// while it is not, and -1 when `dados` starts with no reply at all.
inline qsizetype primeiraResposta(const QByteArray &dados)
{
    static const QByteArray ok = QStringLiteral("200: Transação OK").toLatin1();
    static const QByteArray erro = "400: ";
    if (dados.startsWith(ok))
        return ok.size();
    if (!dados.startsWith(erro))
        return ok.startsWith(dados) || erro.startsWith(dados) ? 0 : -1;
    qsizetype maior = 0;
    bool podeCrescer = false;
    for (const QString &t : ErrosProducao::tabela()) {
        const QByteArray texto = erro + t.toLatin1();
        if (dados.startsWith(texto))
            maior = std::max(maior, texto.size());
        else if (texto.startsWith(dados))
            podeCrescer = true;
    }
    return maior > 0 ? maior : podeCrescer ? 0 : -1;
}

} // namespace linhademo
