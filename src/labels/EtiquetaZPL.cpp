#include "EtiquetaZPL.h"

#include "platform/db/Error.h"
#include "platform/print/PrintError.h"
#include "platform/print/PrinterList.h"
#include "platform/print/Spooler.h"
#include "platform/print/TextOutput.h"

void EnviarTextoPorta(const QString &texto, const QString &porta)
{
    if (texto.trimmed().isEmpty())
        return;
    try {
        if (porta.toUpper() == QLatin1String("GENERIC")) {
            EnviarTextoImpressora(QStringLiteral("Generic"), texto);
            return;
        }
        print::TextOutput saida =
            porta == QLatin1String("TSPRN")
                ? print::TextOutput::defaultPrinterText(QStringLiteral("Etiqueta"))
                : print::TextOutput::printer(porta, QStringLiteral("Etiqueta"));
        saida.open();
        try {
            saida.write(texto.toUtf8() + QByteArrayLiteral("\r\n"));
        } catch (const print::Error &) {
            try {
                saida.close();
            } catch (const print::Error &) {
            }
            throw;
        }
        saida.close();
    } catch (const std::exception &) {
        throw db::Error(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                        QStringLiteral(" da impressora !"));
    }
}

void EnviarTextoImpressora(const QString &filtro, const QString &texto)
{
    print::PrinterList &lista = print::PrinterList::instance();
    lista.selectContaining(filtro);
    const QString impressora = lista.current();
    print::Spooler spooler;
    if (impressora.isEmpty() || !spooler.hasPrinter(impressora))
        return;
    const int job = spooler.createJob(impressora, QStringLiteral("Spooler Document Name"));
    if (job == 0)
        return;
    if (!spooler.startDocument(impressora, job, QStringLiteral("Spooler Document Name"),
                               print::Spooler::kRawFormat)) {
        spooler.cancelJob(impressora, job);
        return;
    }
    if (!spooler.write(texto.toUtf8()) || !spooler.finishDocument(impressora))
        spooler.cancelJob(impressora, job);
}
