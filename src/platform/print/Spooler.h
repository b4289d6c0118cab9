#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

typedef struct _http_s http_t;

namespace print {

// A session with the print spooler (CUPS): the installed printers, the
// default printer and jobs submitted to a queue. The server is the one the
// CUPS client library is configured for (CUPS_SERVER, client.conf), read
// again for every session.
//
// A raw job follows the spooler's life cycle: createJob, startDocument,
// write…, finishDocument. Each step reports success; lastError() and
// lastErrorText() tell why one failed.
//
// Thread-safety: one instance per thread; instances are independent.
class Spooler {
public:
    static constexpr const char *kRawFormat = "application/vnd.cups-raw";
    static constexpr const char *kTextFormat = "text/plain";

    Spooler();
    ~Spooler();
    Spooler(const Spooler &) = delete;
    Spooler &operator=(const Spooler &) = delete;

    // False when the spooler cannot be reached.
    bool connect();

    // Installed printers, in the spooler's order; empty when none or unreachable.
    QStringList printers();
    // The default printer, or empty when there is none.
    QString defaultPrinter();
    bool hasPrinter(const QString &name);

    // Returns the new job's id, or 0 on failure.
    int createJob(const QString &printer, const QString &title);
    bool startDocument(const QString &printer, int jobId, const QString &documentName,
                       const char *format);
    bool write(const QByteArray &data);
    bool finishDocument(const QString &printer);
    void cancelJob(const QString &printer, int jobId);

    // The spooler's status code of the last failed step (never 0 after a failure).
    int lastError() const { return m_lastError; }
    const QString &lastErrorText() const { return m_lastErrorText; }

private:
    void recordError(int fallback);

    http_t *m_http = nullptr;
    int m_lastError = 0;
    QString m_lastErrorText;
};

} // namespace print
