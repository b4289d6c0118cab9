#include "Spooler.h"

#include <cups/cups.h>

namespace print {

Spooler::Spooler() = default;

Spooler::~Spooler()
{
    if (m_http)
        httpClose(m_http);
}

bool Spooler::connect()
{
    if (m_http)
        return true;
    // Forget what this thread read before, so that a server named in the
    // environment since then is the one used.
    cupsSetServer(nullptr);
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                          nullptr);
    if (!m_http) {
        recordError(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return false;
    }
    return true;
}

void Spooler::recordError(int fallback)
{
    const ipp_status_t status = cupsLastError();
    m_lastError = status > IPP_STATUS_OK_EVENTS_COMPLETE ? static_cast<int>(status) : fallback;
    m_lastErrorText = QString::fromUtf8(cupsLastErrorString());
}

QStringList Spooler::printers()
{
    QStringList names;
    if (!connect())
        return names;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(m_http, &dests);
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)
            names.append(QString::fromUtf8(dests[i].name));
    cupsFreeDests(count, dests);
    return names;
}

QString Spooler::defaultPrinter()
{
    if (!connect())
        return {};
    const char *name = cupsGetDefault2(m_http);
    return name ? QString::fromUtf8(name) : QString();
}

bool Spooler::hasPrinter(const QString &name)
{
    if (name.isEmpty() || !connect())
        return false;
    cups_dest_t *dest = cupsGetNamedDest(m_http, name.toUtf8().constData(), nullptr);
    if (!dest) {
        recordError(IPP_STATUS_ERROR_NOT_FOUND);
        return false;
    }
    cupsFreeDests(1, dest);
    return true;
}

int Spooler::createJob(const QString &printer, const QString &title)
{
    if (!connect())
        return 0;
    const int id =
        cupsCreateJob(m_http, printer.toUtf8().constData(), title.toUtf8().constData(), 0, nullptr);
    if (id == 0)
        recordError(IPP_STATUS_ERROR_INTERNAL);
    return id;
}

bool Spooler::startDocument(const QString &printer, int jobId, const QString &documentName,
                            const char *format)
{
    if (!connect())
        return false;
    const http_status_t status = cupsStartDocument(m_http, printer.toUtf8().constData(), jobId,
                                                   documentName.toUtf8().constData(), format, 1);
    if (status != HTTP_STATUS_CONTINUE) {
        recordError(IPP_STATUS_ERROR_INTERNAL);
        return false;
    }
    return true;
}

bool Spooler::write(const QByteArray &data)
{
    if (!m_http)
        return false;
    if (data.isEmpty())
        return true;
    if (cupsWriteRequestData(m_http, data.constData(), static_cast<size_t>(data.size())) !=
        HTTP_STATUS_CONTINUE) {
        recordError(IPP_STATUS_ERROR_INTERNAL);
        return false;
    }
    return true;
}

bool Spooler::finishDocument(const QString &printer)
{
    if (!m_http)
        return false;
    if (cupsFinishDocument(m_http, printer.toUtf8().constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        recordError(IPP_STATUS_ERROR_INTERNAL);
        return false;
    }
    return true;
}

void Spooler::cancelJob(const QString &printer, int jobId)
{
    if (m_http && jobId > 0)
        cupsCancelJob2(m_http, printer.toUtf8().constData(), jobId, 0);
}

} // namespace print
