#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Texts the worker's thread writes down while the test's thread reads them.
class TextosAnotados {
public:
    void anota(const QString &texto)
    {
        const QMutexLocker trava(&m_mutex);
        m_textos.append(texto);
    }
    QStringList textos() const
    {
        const QMutexLocker trava(&m_mutex);
        return m_textos;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_textos;
};
