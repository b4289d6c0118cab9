#include "Commands.h"

#include "CommandLine.h"
#include "PlantReader.h"
#include "setup/ControllerLink.h"
#include "setup/LineCheck.h"
#include "setup/LocalSettings.h"
#include "setup/PlantSetup.h"

#include "base/Utilitarios.h"

#include <QTextStream>

int checkCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("check"),
        QStringLiteral(
            "Tries each device of one line the way the line's worker reaches it from this\n"
            "workstation, without recording or sending anything: the controller (reachable\n"
            "when the station connects to it, its port free when the station listens), the\n"
            "tag server and tag map, the serial reader and the scale, the label printer.\n"
            "Prints one line per device: \"ok\", or what is wrong and how to set it right.\n"
            "Every attempt gives up after a few seconds. Exits 0 when every device is ok, 1\n"
            "when one is not (or the file is no plant database, or the line unknown), 2 on a\n"
            "usage error."));
    command.addDatabaseOption();
    command.addLineOption();
    command.addStationOption();
    if (const auto code = command.parse(args))
        return *code;
    QString file;
    if (const auto code = command.takeDatabase(file))
        return *code;
    double id = 0;
    if (const auto code = command.takeLine(id))
        return *code;
    const QString station = command.station().isEmpty() ? NomeEstacao() : command.station();

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        PlantReader plant(file);
        const QList<setup::LineSetup> lines = setup::readLines();
        const setup::LineSetup *line = nullptr;
        QStringList known;
        for (const setup::LineSetup &l : lines) {
            known.append(l.idText());
            if (l.id == id)
                line = &l;
        }
        if (!line) {
            err << "producao: unknown line " << setup::numberText(id) << " (the plant's lines: "
                << (known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", ")))
                << ")\n";
            return 1;
        }
        const setup::LocalSettings local = setup::LocalSettings::fromSettings();
        out << "line " << line->idText() << " \"" << line->description << "\" ("
            << setup::controllerLink(*line, local.listenAddress).kindText() << ") on station "
            << station << ":\n";
        out.flush();
        const QList<setup::DeviceReport> reports =
            setup::checkLine(*line, station, setup::readStations(), local);
        for (const setup::DeviceReport &r : reports)
            out << r.line() << '\n';
        return setup::allOk(reports) ? 0 : 1;
    } catch (const std::exception &e) {
        out.flush();
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
