#include "Commands.h"

#include "CommandLine.h"
#include "PlantReader.h"
#include "setup/LocalSettings.h"
#include "setup/PlantSetup.h"
#include "setup/SetupListing.h"

#include <QTextStream>

int stationsCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("stations"),
        QStringLiteral(
            "Lists the workstations' devices (ZAVRA_PCP.PARAMETRO_BALANCA and its scale items):\n"
            "label printers, bar-code reader, scales, tag server and tags, each with the column\n"
            "that holds it, the stored value and what it means on this machine through the\n"
            "settings file ([serial] for serial ports, [printers] for printer names). Nothing\n"
            "is written."));
    command.addDatabaseOption();
    if (const auto code = command.parse(args))
        return *code;
    QString file;
    if (const auto code = command.takeDatabase(file))
        return *code;

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        PlantReader plant(file);
        out << setup::stationsListing(setup::readStations(), setup::LocalSettings::fromSettings());
    } catch (const std::exception &e) {
        out.flush();
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
