#pragma once

#include <QMutex>
#include <QString>

namespace print {

// The process-wide printer list and its selected ("current") printer. Until
// something selects one, the current printer is the spooler's default.
//
// Thread-safety: every member may be called from any thread; the selection
// is shared by the whole process, so a job may pick up a printer another job
// has just selected.
class PrinterList {
public:
    static PrinterList &instance();

    // The selected printer, or the spooler's default when none was selected
    // (empty when there is neither).
    QString current();
    // Selects a printer by name; an empty name goes back to the default.
    void setCurrent(const QString &name);
    // Selects the first installed printer whose name contains the filter
    // (letter case ignored); false, and the selection unchanged, when none does.
    bool selectContaining(const QString &filter);

private:
    PrinterList() = default;

    QMutex m_mutex;
    QString m_selected;
};

} // namespace print
