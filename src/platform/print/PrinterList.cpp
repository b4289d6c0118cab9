#include "PrinterList.h"

#include "Spooler.h"

namespace print {

PrinterList &PrinterList::instance()
{
    static PrinterList list;
    return list;
}

QString PrinterList::current()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_selected.isEmpty())
            return m_selected;
    }
    Spooler spooler;
    return spooler.defaultPrinter();
}

void PrinterList::setCurrent(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_selected = name;
}

bool PrinterList::selectContaining(const QString &filter)
{
    Spooler spooler;
    const QString wanted = filter.toUpper();
    for (const QString &name : spooler.printers()) {
        if (name.toUpper().contains(wanted)) {
            setCurrent(name);
            return true;
        }
    }
    return false;
}

} // namespace print
