#include "Commands.h"

#include "CommandLine.h"
#include "PlantReader.h"
#include "setup/LocalSettings.h"
#include "setup/PlantSetup.h"
#include "setup/SetupListing.h"

#include "base/Utilitarios.h"

#include <QTextStream>

int linesCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("lines"),
        QStringLiteral(
            "Lists the plant's production lines (ZAVRA_PCP.LINHA_PRODUCAO), one row each: id,\n"
            "description, the stored conveyor supplier and the kind of line the worker makes of\n"
            "it, the controller's address and port, whether the workstation connects to the\n"
            "controller or listens for it, whether the console offers the line, and the\n"
            "workstations with device parameters for the line's company. Nothing is written."));
    command.addDatabaseOption();
    command.addStationOption();
    if (const auto code = command.parse(args))
        return *code;
    QString file;
    if (const auto code = command.takeDatabase(file))
        return *code;
    const QString station = command.station().isEmpty() ? NomeEstacao() : command.station();

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        PlantReader plant(file);
        out << setup::linesListing(setup::readLines(), setup::readStations(), station,
                                   setup::LocalSettings::fromSettings());
    } catch (const std::exception &e) {
        out.flush();
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
