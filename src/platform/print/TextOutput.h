#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QTcpSocket;

namespace print {

// One print job written to an output: a device or file name, a label printer
// on the network ("socket://host:port", raw TCP), or the default printer's
// own driver, which prints the text as lines on a page. Opening, writing and
// closing throw print::Error with the stage that failed.
//
// Thread-safety: an instance belongs to one thread.
class TextOutput {
public:
    static TextOutput device(const QString &name);
    static TextOutput defaultPrinterText(const QString &jobTitle);

    TextOutput(TextOutput &&) noexcept;
    TextOutput &operator=(TextOutput &&) noexcept;
    ~TextOutput(); // closes quietly when still open

    void open();
    void write(const QByteArray &data);
    // Closes; the output is closed afterwards even when this throws.
    void close();
    bool isOpen() const { return m_open; }

    // Whether a name is a network printer address, and its parts.
    static bool isSocketAddress(const QString &name, QString *host = nullptr,
                                quint16 *port = nullptr);

private:
    enum class Kind { File, Socket, PrinterText };
    TextOutput(Kind kind, QString name);

    Kind m_kind;
    QString m_name;
    bool m_open = false;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_pending;
    QString m_printer;
};

} // namespace print
