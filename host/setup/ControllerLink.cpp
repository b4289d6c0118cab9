/*
 * Turns a line's supplier into a link between workstation and controller, and renders that link as
 * short texts. controllerLink() sets the kind first, and the kind decides which other fields mean
 * something; the three text methods switch on it again, so a new kind has to be handled in all
 * four places.
 */
#include "ControllerLink.h"

#include "worker/Esteira.h"

namespace setup {

ControllerLink controllerLink(const LineSetup &line, const QString &listenAddress)
{
    // Starts as a reader-and-scale link without host or port, which is what a supplier outside the
    // switch keeps.
    ControllerLink link;
    switch (EsteiraDoFornecedor(line.supplier)) {
    case Esteira::Aplipack:
        link.kind = ControllerLink::Kind::Connects;
        link.host = line.host;
        link.port = line.port;
        break;
    case Esteira::Torfresma:
        link.kind = ControllerLink::Kind::Listens;
        // The row's host plays no part: the station listens where the
        // settings say.
        link.host = listenAddress;
        link.port = line.port;
        break;
    case Esteira::Asuan:
        // Host and port stay unset here: the tag server's address comes from the station's row,
        // not from the line's.
        link.kind = ControllerLink::Kind::Tags;
        break;
    case Esteira::LeitorBalanca:
        link.kind = ControllerLink::Kind::ReaderAndScale;
        break;
    }
    return link;
}

QString ControllerLink::kindText() const
{
    switch (kind) {
    case Kind::Connects:
        return kFornecedorAplipack;
    case Kind::Listens:
        return kFornecedorTorfresma;
    case Kind::Tags:
        return kFornecedorAsuan;
    case Kind::ReaderAndScale:
        break;
    }
    return QStringLiteral("reader and scale");
}

QString ControllerLink::endpoint() const
{
    // A missing port shows as "?", so a connecting line with neither host nor port reads "?:?",
    // and a listening one "*:?".
    const QString portText = port ? QString::number(*port) : QStringLiteral("?");
    switch (kind) {
    case Kind::Connects:
        return (host.isEmpty() ? QStringLiteral("?") : host) + QLatin1Char(':') + portText;
    case Kind::Listens:
        return (host.isEmpty() ? QStringLiteral("*") : host) + QLatin1Char(':') + portText;
    case Kind::Tags:
    case Kind::ReaderAndScale:
        break;
    }
    return {};
}

QString ControllerLink::role() const
{
    switch (kind) {
    case Kind::Connects:
        return QStringLiteral("connects");
    case Kind::Listens:
        return QStringLiteral("listens");
    case Kind::Tags:
        return QStringLiteral("tag client");
    case Kind::ReaderAndScale:
        break;
    }
    return QStringLiteral("-");
}

} // namespace setup
