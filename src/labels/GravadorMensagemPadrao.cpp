#include "GravadorMensagemPadrao.h"

void GravadorMensagemPadrao::exibir(const QString &texto, int tamanhoFonte, bool disparaSom)
{
    const Mensagem m{texto, tamanhoFonte, disparaSom};
    {
        QMutexLocker lock(&m_mutex);
        m_mensagens.append(m);
    }
    if (aoExibir)
        aoExibir(m);
}

QList<GravadorMensagemPadrao::Mensagem> GravadorMensagemPadrao::mensagens() const
{
    QMutexLocker lock(&m_mutex);
    return m_mensagens;
}
