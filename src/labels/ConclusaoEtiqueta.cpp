#include "ConclusaoEtiqueta.h"

#include <chrono>

bool ConclusaoEtiqueta::processoTerminado() const
{
    std::lock_guard lock(m_mutex);
    return m_terminado;
}

bool ConclusaoEtiqueta::aguardar(int milissegundos) const
{
    std::unique_lock lock(m_mutex);
    if (milissegundos < 0) {
        m_cond.wait(lock, [this] { return m_terminado; });
        return true;
    }
    return m_cond.wait_for(lock, std::chrono::milliseconds(milissegundos),
                           [this] { return m_terminado; });
}

void ConclusaoEtiqueta::concluir()
{
    {
        std::lock_guard lock(m_mutex);
        m_terminado = true;
    }
    m_cond.notify_all();
    emit terminado();
}
