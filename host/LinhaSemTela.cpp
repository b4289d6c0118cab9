#include "LinhaSemTela.h"

#include "Logging.h"

#include "SinaisDeParada.h"

#include "base/ExceptionGuard.h"
#include "platform/net/TcpServer.h"
#include "worker/AquisicaoCaixa.h"
#include "worker/EtapasPlanta.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <memory>

namespace {

// The console goes on when a line cannot listen for its controller (the
// operator sees the warning and may free the port); a line without a screen
// would only wait for boxes that can never reach it. The reason, or nothing
// when the line listens or does not listen at all.
std::optional<QString> linhaSurda(EtapasPlanta &etapas)
{
    const net::TcpServer *servidor = etapas.aquisicao().ssServerAutomatizacao();
    if (!servidor || servidor->isActive())
        return std::nullopt;
    return QStringLiteral("the line cannot listen for its controller on port %1: %2")
        .arg(servidor->port())
        .arg(servidor->errorString());
}

} // namespace

std::optional<int> correrLinhaSemTela(const ConsoleSemTela::Opcoes &opcoes, QIODevice &saida,
                                      QIODevice &diagnostico, SinaisDeParada &sinais)
{
    ConsoleSemTela console(opcoes, saida, diagnostico);
    auto etapasProprias = std::make_unique<EtapasPlanta>(console);
    EtapasPlanta &etapas = *etapasProprias;
    console.possuirEtapas(std::move(etapasProprias));
    QObject::connect(&console, &ConsoleSemTela::encerrado, &console,
                     [](int codigo) { QCoreApplication::exit(codigo); });
    sinais.aoParar(&console, [&console] { runGuarded([&console] { console.parar(); }); });
    try {
        console.iniciar();
    } catch (const SilentAbort &) {
        // The reason went out as the operator's warning.
        logging::failure(QStringLiteral("the line did not start"));
        return std::nullopt;
    } catch (const std::exception &e) {
        logging::failure(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (const auto motivo = linhaSurda(etapas)) {
        logging::failure(*motivo);
        // Stopped as "Parar" stops it, so that its worker ends before the
        // console goes.
        QEventLoop espera;
        bool encerrado = false;
        QObject::connect(&console, &ConsoleSemTela::encerrado, &espera, [&] {
            encerrado = true;
            espera.quit();
        });
        console.parar();
        if (!encerrado)
            espera.exec();
        return std::nullopt;
    }
    return QCoreApplication::exec();
}
