#include "Commands.h"

#include "AlimentadorDemo.h"
#include "CommandLine.h"
#include "ConsoleHost.h"
#include "ConsoleStop.h"
#include "DemoStandIns.h"
#include "LinhaSemTela.h"
#include "Logging.h"
#include "StatusLog.h"
#include "ModuleLoader.h"
#include "PlantFile.h"
#include "SinaisDeParada.h"

#include "console/ConsoleSemTela.h"
#include "base/ExceptionGuard.h"
#include "base/NomeConexao.h"
#include "platform/config/Settings.h"
#include "platform/core/InstallLayout.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/serial/DeviceTable.h"
#include "platform/ui/QtGuardedApplication.h"
#include "plantdb/DemoPlant.h"
#include "plantdb/PlantDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kBasePort = 9100;
constexpr int kRejectEvery = 4;

QString defaultDatabase()
{
    const QString env = qEnvironmentVariable("PRODUCAO_DEMO_DB");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/producao/demo-plant.db");
}

// The demo "Asuan" line's tag map: where its stand-in keeps the items the
// demo workstation registers.
QByteArray tagMap()
{
    QByteArray m = "; Tag map of the demo's \"Asuan\" line, written by producao demo.\n"
                   "[controller]\nunit_id = 255\ntimeout_ms = 500\n\n[items]\n"
                   "ESTEIRA.LEITURA_OK = 98, int16\nESTEIRA.IDENTIFICADOR = 99, int16\n";
    for (int i = 0; i < 32; ++i)
        m += "ESTEIRA.DADOS[" + QByteArray::number(i) + "] = " + QByteArray::number(i) + ", int16\n";
    return m;
}

// "listening on 127.0.0.1:9101", "scale on 127.0.0.1:9105": the port.
int portIn(const QString &line)
{
    static const QRegularExpression port(QStringLiteral(":(\\d+)$"));
    const auto m = port.match(line);
    if (!m.hasMatch())
        throw std::runtime_error((QStringLiteral("unexpected answer from a stand-in: ") + line).toStdString());
    return m.captured(1).toInt();
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// What a headless run counts.
struct Tally {
    int recorded = 0;
    std::map<QString, int> rejected;
    int labelFailures = 0;
    int boxes = 0;
    QString previousString;
    QList<double> handledAt; // ms on the feeder's clock
};

// One event row as the headless console prints it: time, pre-label, box
// string, message. Returns whether it was a box of its own.
bool count(Tally &t, const QString &row)
{
    const QStringList f = row.split(QLatin1Char('\t'));
    if (f.size() < 4)
        return false;
    const QString &boxString = f.at(2);
    const QString &message = f.at(3);
    const QString code = message.left(10);
    const bool labelOfSameBox =
        code == QLatin1String("ERROR_9992") && boxString == t.previousString;
    t.previousString = boxString;
    if (labelOfSameBox) {
        ++t.labelFailures;
        return false;
    }
    if (message.startsWith(QLatin1String("ERROR_")))
        ++t.rejected[code];
    else
        ++t.recorded;
    ++t.boxes;
    return true;
}

struct Setup {
    QString database;
    QString folder;
    QString labels;
    QString tagMapFile;
    QList<int> lines;
    int basePort = kBasePort;
    bool headless = false;
    int boxes = 0;
    // The console's: press "Iniciar" on the first line, then picture it.
    bool start = false;
    QString grab;
};

// "zpl_printer_sim (pid 1234)"
QString named(const DemoStandIns &standIns, const QString &key, const QString &program)
{
    return QStringLiteral("%1 (pid %2)").arg(program).arg(standIns.pid(key));
}

// Starts the stand-ins of the lines, points the demo plant at them, and
// says where they are. Returns the reader's pseudo-terminal (empty without
// the reader line).
QString startStandIns(const Setup &s, DemoStandIns &standIns)
{
    QTextStream err(stderr);
    const auto port = [&s](int offset) {
        return QString::number(s.basePort == 0 ? 0 : s.basePort + offset);
    };
    plantdb::DemoPlant::DevicePorts ports;
    // With the console a person watches the labels too: each one is also
    // drawn as the printer would print it.
    QStringList printerArgs{QStringLiteral("--port"), port(0), QStringLiteral("--dir"), s.labels};
    if (!s.headless)
        printerArgs << QStringLiteral("--png");
    ports.printer = portIn(standIns.start(QStringLiteral("printer"), QStringLiteral("zpl_printer_sim"),
                                          printerArgs));
    err << "producao: demo: labels go to the printer stand-in "
        << named(standIns, QStringLiteral("printer"), QStringLiteral("zpl_printer_sim")) << " on 127.0.0.1:"
        << ports.printer << ", which stores each one in " << s.labels
        << (s.headless ? "" : " (job-NNNN.zpl as received, job-NNNN.png as printed)") << '\n';
    QString pty;
    for (int line : s.lines) {
        switch (line) {
        case 1:
            ports.aplipack = portIn(standIns.start(QStringLiteral("aplipack"),
                                                   QStringLiteral("aplipack_sim"),
                                                   {QStringLiteral("--port"), port(1)}));
            err << "producao: demo: line 1 \"Aplipack\": "
                << named(standIns, QStringLiteral("aplipack"), QStringLiteral("aplipack_sim"))
                << " on 127.0.0.1:" << ports.aplipack
                << " (the line connects to it)\n";
            break;
        case 2:
            ports.torfresma = s.basePort == 0 ? freePort() : s.basePort + 2;
            // The line listens; its controller connects once it runs, and
            // again each time it is started.
            standIns.start(QStringLiteral("torfresma"), QStringLiteral("torfresma_sim"),
                           {QStringLiteral("--port"), QString::number(ports.torfresma),
                            QStringLiteral("--connect-timeout"), QStringLiteral("86400000")},
                           true, false);
            err << "producao: demo: line 2 \"Torfresma\": "
                << named(standIns, QStringLiteral("torfresma"), QStringLiteral("torfresma_sim"))
                << " connects to the line on 127.0.0.1:"
                << ports.torfresma << '\n';
            break;
        case 3:
            ports.asuan = portIn(standIns.start(
                QStringLiteral("asuan"), QStringLiteral("asuan_sim"),
                {QStringLiteral("--port"), port(3), QStringLiteral("--map"), s.tagMapFile}));
            err << "producao: demo: line 3 \"Asuan\": "
                << named(standIns, QStringLiteral("asuan"), QStringLiteral("asuan_sim"))
                << " serves the tags on 127.0.0.1:"
                << ports.asuan << " (map " << s.tagMapFile << ")\n";
            break;
        case 4: {
            ports.scale = portIn(standIns.start(
                QStringLiteral("scale"), QStringLiteral("scale_sim"),
                {QStringLiteral("--tcp"), port(5), QStringLiteral("--input")}));
            const QString reader =
                standIns.start(QStringLiteral("reader"), QStringLiteral("reader_sim"), {});
            pty = reader.mid(reader.lastIndexOf(QLatin1Char(' ')) + 1);
            err << "producao: demo: line 4 (reader and scale): "
                << named(standIns, QStringLiteral("reader"), QStringLiteral("reader_sim")) << " on "
                << pty << " (COM1 for this run), "
                << named(standIns, QStringLiteral("scale"), QStringLiteral("scale_sim"))
                << " on 127.0.0.1:" << ports.scale << '\n';
            break;
        }
        default:
            break;
        }
    }
    err.flush();
    auto engine = plantdb::open(s.database);
    plantdb::DemoPlant::setDevicePorts(*engine, ports);
    return pty;
}

// The installation's serial names, with COM1 on the reader stand-in for
// this run only: the settings file is left as it is.
void mapReader(const QString &pty)
{
    if (pty.isEmpty())
        return;
    QHash<QString, QString> overrides = config::settings().group(QStringLiteral("serial"));
    overrides.insert(QStringLiteral("COM1"), pty);
    serial::deviceTable().setOverrides(overrides);
}

// What a person does first: choose the line and press "Iniciar".
void startLine(int line)
{
    QWidget *console = consoleWindow();
    auto *lines = console ? console->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox1")) : nullptr;
    auto *start = console ? console->findChild<QPushButton *>(QStringLiteral("btnInicio")) : nullptr;
    const int index = lines ? lines->findData(line) : -1;
    if (index < 0 || !start) {
        std::fprintf(stderr, "producao: demo: the console has no line %d to start\n", line);
        return;
    }
    lines->setCurrentIndex(index);
    emit lines->activated(index);
    start->click();
}

// Ends the event loop once the console has closed. The application's own
// quit on the last window closed is not relied on: a job of the module that
// is still winding down can hold it off.
class FimDoConsole : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            auto *console = qobject_cast<QWidget *>(watched);
            // Whether the console let itself be closed shows afterwards.
            QTimer::singleShot(0, this, [console = QPointer<QWidget>(console)] {
                if (!console || !console->isVisible())
                    QCoreApplication::quit();
            });
        }
        return false;
    }
};

int gridRows()
{
    QWidget *console = consoleWindow();
    auto *grid = console ? console->findChild<QTableView *>(QStringLiteral("cxGrid1DBTableView1")) : nullptr;
    return grid && grid->model() ? grid->model()->rowCount() : 0;
}

// Once the grid shows a dozen more boxes than `before` (or time is up),
// saves a picture of the console and closes it.
void grabWhenFull(const QString &file, int before, const std::shared_ptr<QElapsedTimer> &since)
{
    constexpr int kRows = 12;
    constexpr int kMaxMs = 60000;
    QWidget *console = consoleWindow();
    const int rows = gridRows();
    if (console && rows < before + kRows && since->elapsed() < kMaxMs) {
        QTimer::singleShot(500, console, [file, before, since] { grabWhenFull(file, before, since); });
        return;
    }
    if (console && console->grab().save(file))
        std::fprintf(stderr, "producao: demo: console with %d rows pictured in %s\n", rows, qPrintable(file));
    else
        std::fprintf(stderr, "producao: demo: cannot save %s\n", qPrintable(file));
    stopAndClose();
}

int runHeadless(const Setup &s, DemoStandIns &standIns, const QString &pty)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    StatusLog diagnostics;
    setApplicationExceptionHandler([](const QString &message) { logging::failure(message); });
    const auto noHandler = qScopeGuard([] { setApplicationExceptionHandler(nullptr); });
    mapReader(pty);

    auto engine = plantdb::open(s.database);
    db::Database database(kDataBase);
    database.setHandle(engine.get());
    {
        db::Query q(kDataBase);
        q.setSql(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
        q.execSql();
    }
    const int line = s.lines.first();
    AlimentadorDemo feeder(line, s.database, standIns, AlimentadorDemo::Ritmo::Linha, s.boxes,
                           kRejectEvery);
    int labels = 0;
    QElapsedTimer sinceLabel;
    sinceLabel.start();
    QObject::connect(&standIns, &DemoStandIns::lineRead, &standIns,
                     [&](const QString &key, const QString &text) {
                         if (key == QLatin1String("printer") && text.startsWith(QLatin1String("job "))) {
                             ++labels;
                             sinceLabel.restart();
                         }
                     });

    Tally tally;
    QElapsedTimer clock;
    clock.start();
    QBuffer rows;
    rows.open(QIODevice::ReadWrite);
    qint64 readUpTo = 0;
    QByteArray partial;
    const auto readRows = [&] {
        const QByteArray all = rows.data();
        partial += all.mid(readUpTo);
        readUpTo = all.size();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            const QString row = QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
            out << row << '\n';
            out.flush();
            if (count(tally, row)) {
                tally.handledAt.append(feeder.agoraMs());
                feeder.caixaTratada();
            }
        }
    };
    QObject::connect(&rows, &QBuffer::bytesWritten, &rows, readRows);

    logging::setLine(QStringLiteral("line %1").arg(line));
    ConsoleSemTela::Opcoes options;
    options.linha = line;
    options.caixas = s.boxes;
    SinaisDeParada signals_;
    const std::optional<int> code = correrLinhaSemTela(options, rows, diagnostics, signals_);
    if (!code)
        return 1;
    readRows();
    // The last labels are on their way to the printer stand-in.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && (labels < tally.boxes || sinceLabel.elapsed() < 300))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    std::vector<double> times;
    const QList<double> &sent = feeder.enviadas();
    for (qsizetype i = 0; i < std::min(sent.size(), tally.handledAt.size()); ++i)
        times.push_back(tally.handledAt.at(i) - sent.at(i));
    const double mean =
        times.empty() ? 0 : std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    int rejected = 0;
    for (const auto &[c, n] : tally.rejected)
        rejected += n;
    out << "summary: " << tally.boxes << " boxes on line " << line << '\n'
        << "  recorded: " << tally.recorded << '\n'
        << "  rejected: " << rejected << '\n';
    for (const auto &[c, n] : tally.rejected)
        out << "    " << c << ": " << n << '\n';
    if (tally.labelFailures > 0)
        out << "  recorded boxes whose label failed: " << tally.labelFailures << '\n';
    out << "  labels printed: " << labels << " (in " << s.labels << ")\n"
        << "  box time (stand-in sent the box -> the line's event row): mean "
        << QString::number(mean, 'f', 1) << " ms, p99 " << QString::number(percentile(times, 0.99), 'f', 1)
        << " ms\n";
    out.flush();
    return *code;
}

// The demo's options into `s`. Returns the exit code when they end the
// command: after the help or a usage error.
std::optional<int> parse(const QStringList &args, Setup &s)
{
    CommandLine command(
        QStringLiteral("demo"),
        QStringLiteral(
            "Runs the demo plant: creates its database when missing, starts the stand-ins of\n"
            "its lines on loopback (controllers, reader on a pseudo-terminal, scale, label\n"
            "printer), feeding them boxes that never run out, a few of them wrong on purpose,\n"
            "and opens the console: choose a line and press \"Iniciar\". Closing the console\n"
            "(or SIGINT/SIGTERM) stops the stand-ins.\n"
            "\n"
            "With --headless it runs one line without a screen instead, as fast as the line\n"
            "takes the boxes, prints each event (as run-line) and ends with a summary: boxes\n"
            "recorded, rejected by error code, labels printed, mean and p99 box time.\n"
            "\n"
            "The database is $PRODUCAO_DEMO_DB or ~/.local/share/producao/demo-plant.db;\n"
            "the labels are stored in demo-labels/ beside it, a folder per run. The\n"
            "stand-ins listen on ports 9100 (printer) to 9105, or from\n"
            "$PRODUCAO_DEMO_BASE_PORT (--base-port); 0 lets them pick free ones. The\n"
            "reader line's COM1 is the reader stand-in's pseudo-terminal for the run only:\n"
            "the settings file is not changed."));
    QCommandLineParser &parser = command.parser();
    parser.addOption({QStringLiteral("db"), QStringLiteral("Demo plant database (created when missing)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("line"),
                      QStringLiteral("Line to run (1 Aplipack, 2 Torfresma, 3 Asuan, 4 reader and "
                                     "scale; headless default 2). With the console: only its "
                                     "stand-ins."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run the line without a screen.")});
    parser.addOption({QStringLiteral("boxes"),
                      QStringLiteral("With --headless: stop after N boxes (default: until stopped)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("start"),
                      QStringLiteral("With the console and --line: choose the line and press "
                                     "\"Iniciar\" for you.")});
    parser.addOption({QStringLiteral("grab"),
                      QStringLiteral("With --start: once the grid shows a dozen boxes, save a "
                                     "picture of the console to FILE (PNG) and close it."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("base-port"),
                      QStringLiteral("First of the stand-ins' ports (default 9100); 0 picks free ones."),
                      QStringLiteral("PORT")});
    if (const auto code = command.parse(args))
        return *code;
    if (!parser.positionalArguments().isEmpty())
        return command.usageError(QStringLiteral("unexpected argument ") +
                                  parser.positionalArguments().first());

    s.headless = parser.isSet(QStringLiteral("headless"));
    bool ok = true;
    int line = 0;
    if (parser.isSet(QStringLiteral("line"))) {
        line = parser.value(QStringLiteral("line")).toInt(&ok);
        if (!ok || line < 1 || line > 4)
            return command.usageError(QStringLiteral("--line takes 1, 2, 3 or 4"));
    }
    if (parser.isSet(QStringLiteral("boxes"))) {
        if (!s.headless)
            return command.usageError(QStringLiteral("--boxes goes with --headless"));
        s.boxes = parser.value(QStringLiteral("boxes")).toInt(&ok);
        if (!ok || s.boxes < 1)
            return command.usageError(QStringLiteral("--boxes needs a number above 0"));
    }
    if (parser.isSet(QStringLiteral("start")) && (s.headless || line == 0))
        return command.usageError(QStringLiteral("--start goes with --line and the console"));
    if (parser.isSet(QStringLiteral("grab")) && !parser.isSet(QStringLiteral("start")))
        return command.usageError(QStringLiteral("--grab goes with --start"));
    s.start = parser.isSet(QStringLiteral("start"));
    s.grab = parser.value(QStringLiteral("grab"));
    QString basePort = qEnvironmentVariable("PRODUCAO_DEMO_BASE_PORT");
    if (parser.isSet(QStringLiteral("base-port")))
        basePort = parser.value(QStringLiteral("base-port"));
    if (!basePort.isEmpty()) {
        s.basePort = basePort.toInt(&ok);
        if (!ok || s.basePort < 0 || s.basePort > 65535 - 5 || (s.basePort > 0 && s.basePort < 1024))
            return command.usageError(QStringLiteral("the base port is 0 or 1024 to 65530"));
    }
    if (s.headless)
        s.lines = {line == 0 ? 2 : line};
    else if (line != 0)
        s.lines = {line};
    else
        s.lines = {1, 2, 3, 4};
    s.database = parser.isSet(QStringLiteral("db")) ? parser.value(QStringLiteral("db"))
                                                     : defaultDatabase();
    return std::nullopt;
}

// The demo plant's database (created when missing, its days made today),
// the files beside it and the environment the module reads. False, after
// saying why, when the demo cannot run.
bool prepare(Setup &s, QTextStream &err)
{
    if (!s.headless && !hasDisplay()) {
        err << "producao: no display. Run the demo under a virtual display:\n"
               "  xvfb-run -a producao demo\n"
               "or without a screen: producao demo --headless\n";
        return false;
    }

    s.folder = QFileInfo(s.database).absolutePath();
    // A folder per run: the printer stand-in numbers its jobs from 1.
    s.labels = s.folder + QStringLiteral("/demo-labels/") +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    s.tagMapFile = s.folder + QStringLiteral("/demo-asuan-tags.ini");
    if (!QFileInfo::exists(s.database)) {
        if (!QDir().mkpath(s.folder)) {
            err << "producao: cannot create " << s.folder << '\n';
            return false;
        }
        if (createPlantFile(s.database, true, err) != 0)
            return false;
    }
    try {
        PlantFile::check(s.database);
        auto engine = plantdb::open(s.database);
        plantdb::DemoPlant::prepareForToday(*engine);
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return false;
    }
    {
        QFile map(s.tagMapFile);
        if (!map.open(QIODevice::WriteOnly) || map.write(tagMap()) < 0) {
            err << "producao: cannot write " << s.tagMapFile << '\n';
            return false;
        }
    }
    // What demo.sh sets: the demo workstation, and the tag map its line uses.
    if (qEnvironmentVariableIsEmpty("ClientName"))
        qputenv("ClientName", plantdb::DemoPlant::kWorkstation);
    qputenv("PRODUCAO_TAG_MAP", QFile::encodeName(s.tagMapFile));
    err << "producao: demo plant " << s.database << '\n';
    err.flush();
    return true;
}

// The console over every line's stand-ins, fed at a person's pace, until it
// is closed or the process is told to stop.
void runConsole(const Setup &s, DemoStandIns &standIns, const QString &pty,
                QCoreApplication &app, QTextStream &err)
{
    std::vector<std::unique_ptr<AlimentadorDemo>> feeders;
    for (int l : s.lines)
        feeders.push_back(std::make_unique<AlimentadorDemo>(
            l, s.database, standIns, AlimentadorDemo::Ritmo::Pessoa, 0, kRejectEvery));
    SinaisDeParada stop;
    stop.aoParar(&app, [] { stopAndClose(); });
    if (s.start)
        err << "producao: demo: the console starts line " << s.lines.first()
            << " itself (\"Iniciar\"); closing the console stops the stand-ins\n";
    else
        err << "producao: demo: choose a line in the console and press \"Iniciar\"; closing the "
               "console stops the stand-ins\n";
    err.flush();
    openConsole(s.database, ModuleLoader::defaultPath(), false, [&] {
        mapReader(pty);
        // Runs once the console is up and the event loop turns.
        QTimer::singleShot(0, qApp, [&] {
            if (QWidget *console = consoleWindow())
                console->installEventFilter(new FimDoConsole(console));
            const int before = gridRows();
            if (s.start)
                startLine(s.lines.first());
            if (!s.grab.isEmpty()) {
                auto since = std::make_shared<QElapsedTimer>();
                since->start();
                grabWhenFull(s.grab, before, since);
            }
        });
    });
}

// The application and the stand-ins, then the line without a screen or the
// console.
int run(const Setup &s, QTextStream &err)
{
    int argc = 1;
    char name[] = "producao";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (s.headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<ui::QtGuardedApplication>(argc, argv);

    try {
        // Declared first, gone last: the stand-ins outlive whatever feeds them.
        DemoStandIns standIns(core::InstallLayout::standInFolder());
        const QString pty = startStandIns(s, standIns);
        if (s.headless)
            return runHeadless(s, standIns, pty);
        runConsole(s, standIns, pty, *app, err);
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        if (s.basePort != 0)
            err << "producao: (another demo running? --base-port 0 lets the stand-ins pick free "
                   "ports)\n";
        return 1;
    }
    return 0;
}

} // namespace

int demoCommand(const QStringList &args)
{
    Setup s;
    if (const auto code = parse(args, s))
        return *code;
    QTextStream err(stderr);
    if (!prepare(s, err))
        return 1;
    return run(s, err);
}
