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
    auto registrar = [&] { qCWarning(lcMensagem).noquote() << TextoMensagemPadrao(texto); };
    if (!g_exibidor.load()) {
        registrar();
        return;
    }
    // The alarm is used only on the thread that installs and removes it, so
    // no other thread holds it while it may go away.
    SincronizarComInterface([&] {
        if (ExibidorMensagemPadrao *exibidor = g_exibidor.load())
            exibidor->exibir(texto, tamanhoFonte, disparaSom);
        else
            registrar();
    });
}
