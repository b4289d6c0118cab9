#include "MensagemPadrao.h"

#include "SincronizacaoInterface.h"

#include <QLoggingCategory>

#include <atomic>

namespace {

std::atomic<ExibidorMensagemPadrao *> g_exibidor{nullptr};

Q_LOGGING_CATEGORY(lcMensagem, "producao.labels.mensagem")

bool ehBrancoOuControle(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

} // namespace

ExibidorMensagemPadrao *InstalarMensagemPadrao(ExibidorMensagemPadrao *exibidor)
{
    return g_exibidor.exchange(exibidor);
}

QString TextoMensagemPadrao(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && ehBrancoOuControle(texto.at(inicio)))
        ++inicio;
    while (fim > inicio && ehBrancoOuControle(texto.at(fim - 1)))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

void MostrarMensagemPadrao(const QString &texto, qint32 tamanhoFonte, bool disparaSom)
{
    ExibidorMensagemPadrao *exibidor = g_exibidor.load();
    if (!exibidor) {
        qCWarning(lcMensagem).noquote() << TextoMensagemPadrao(texto);
        return;
    }
    SincronizarComInterface([&] { exibidor->exibir(texto, tamanhoFonte, disparaSom); });
}
