#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>

namespace print {

class NetworkPrinter;

// One print job written to an output: a device or an existing file, a label
// printer on the network ("socket://host:port", raw TCP), a CUPS destination
// (a raw job), or the default printer's own driver, which prints the text as
// lines on a page. Opening, writing and closing throw print::Error with the
// stage that failed.
//
// A device, file or network printer has timeoutMs() from open() for the
// whole job, connecting and closing included; one that does not take the job
// by then fails it instead of holding its caller. Devices are opened without
// blocking and written as they accept data. A network printer has printed
// only once its end took everything (NetworkPrinter).
//
// An ordinary file (or a disk) is written only where the caller names it:
// device() does, and printer() does for a file the installation's printer
// table names. Anything else that turns out to be one when opened is refused
// before a byte of it changes.
//
// Thread-safety: an instance belongs to one thread.
class TextOutput {
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    // The output a printer name of the plant database stands for on this
    // machine (PrinterTable with the installation's settings, its time-out
    // included). A name that is no printer here fails when opened.
    static TextOutput printer(const QString &name, const QString &jobTitle);
    // A device or existing file path, or a network printer address, as given
    // by the caller itself.
    static TextOutput device(const QString &name);
    // A raw job for a CUPS destination.
    static TextOutput queue(const QString &destination, const QString &jobTitle);
    static TextOutput defaultPrinterText(const QString &jobTitle);

    TextOutput(TextOutput &&) noexcept;
    TextOutput &operator=(TextOutput &&) noexcept;
    ~TextOutput(); // closes quietly when still open

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void open();
    void write(const QByteArray &data);
    // Closes; the output is closed afterwards even when this throws.
    void close();
    bool isOpen() const { return m_open; }

    // Whether a name is a network printer address, and its parts.
    static bool isSocketAddress(const QString &name, QString *host = nullptr,
                                quint16 *port = nullptr);

private:
    enum class Kind { Unknown, File, Socket, Queue, PrinterText };
    TextOutput(Kind kind, QString name, QString jobTitle = QString());

    void openFile();
    void writeFile(const QByteArray &data);
    void submit(const char *format);

    Kind m_kind;
    QString m_name;
    QString m_jobTitle;
    int m_timeoutMs = kDefaultTimeoutMs;
    QDeadlineTimer m_deadline;
    bool m_fileAllowed = false; // an ordinary file or a disk may be written
    bool m_open = false;
    int m_fd = -1;
    bool m_stalled = false;
    std::unique_ptr<NetworkPrinter> m_network;
    QByteArray m_pending;
    QString m_printer;
};

} // namespace print
