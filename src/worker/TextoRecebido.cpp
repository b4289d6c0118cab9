#include "TextoRecebido.h"

void TextoRecebido::definir(const QString &texto)
{
    {
        const std::lock_guard trava(m_mutex);
        m_texto = texto;
        ++m_geracao;
    }
    m_mudou.notify_all();
}

QString TextoRecebido::texto() const
{
    const std::lock_guard trava(m_mutex);
    return m_texto;
}

quint64 TextoRecebido::geracao() const
{
    const std::lock_guard trava(m_mutex);
    return m_geracao;
}

bool TextoRecebido::aguardar(quint64 vista, Relogio::time_point limite) const
{
    std::unique_lock trava(m_mutex);
    return m_mudou.wait_until(trava, limite, [&] { return m_geracao != vista; });
}

void TextoRecebido::acordar()
{
    {
        const std::lock_guard trava(m_mutex);
        ++m_geracao;
    }
    m_mudou.notify_all();
}
