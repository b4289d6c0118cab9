#include "LinhaSemTela.h"

#include "SinaisDeParada.h"

#include "module/ExceptionGuard.h"
#include "worker/EtapasPlanta.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>
#include <memory>

std::optional<int> correrLinhaSemTela(const ConsoleSemTela::Opcoes &opcoes, QIODevice &saida,
                                      QIODevice &diagnostico, SinaisDeParada &sinais,
                                      QTextStream &err)
{
    ConsoleSemTela console(opcoes, saida, diagnostico);
    console.possuirEtapas(std::make_unique<EtapasPlanta>(console));
    QObject::connect(&console, &ConsoleSemTela::encerrado, &console,
                     [](int codigo) { QCoreApplication::exit(codigo); });
    sinais.aoParar(&console, [&console] { runGuarded([&console] { console.parar(); }); });
    try {
        console.iniciar();
    } catch (const SilentAbort &) {
        // The reason went out as the operator's warning.
        err << "producao: the line did not start" << Qt::endl;
        return std::nullopt;
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << Qt::endl;
        return std::nullopt;
    }
    return QCoreApplication::exec();
}
