#include "PlantSetup.h"

#include "base/NomeConexao.h"
#include "platform/db/Query.h"

#include <QHash>

#include <cmath>

namespace setup {

namespace {

QString text(const db::Query &q, const char *column)
{
    return q.fieldByName(QLatin1String(column)).asString().trimmed();
}

std::optional<int> port(const db::Query &q, const char *column)
{
    const db::Field f = q.fieldByName(QLatin1String(column));
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

bool flag(const db::Query &q, const char *column)
{
    return q.fieldByName(QLatin1String(column)).asFloat() != 0;
}

} // namespace

QString numberText(double value)
{
    if (std::floor(value) == value && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString LineSetup::idText() const
{
    return numberText(id);
}

std::optional<ScaleSetup> StationSetup::defaultScale() const
{
    for (const ScaleSetup &s : scales)
        if (s.isDefault)
            return s;
    return std::nullopt;
}

QList<LineSetup> readLines()
{
    db::Query q(kDataBase);
    q.setSql(QStringList{
        QStringLiteral("SELECT L.ID_LINHA_PRODUCAO, L.DESCRICAO, L.CODIGO_EMPRESA,"),
        QStringLiteral(
            "       NVL(L.ATIVA, 0) ATIVA, NVL(L.UTILIZA_ESTEIRA_AUTOMATIZADA, 0) AUTOMATIZADA,"),
        QStringLiteral(
            "       L.FORNECEDOR_ESTEIRA_AUTOMAT, L.HOST_AUTOMATIZACAO, L.PORT_AUTOMATIZACAO"),
        QStringLiteral("  FROM ZAVRA_PCP.LINHA_PRODUCAO L"),
        QStringLiteral(" ORDER BY L.ID_LINHA_PRODUCAO")});
    q.open();
    QList<LineSetup> lines;
    for (q.first(); !q.eof(); q.next()) {
        LineSetup l;
        l.id = q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
        l.description = text(q, "DESCRICAO");
        l.company = q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
        l.active = q.fieldByName(QStringLiteral("ATIVA")).asFloat() == 1;
        l.automated = q.fieldByName(QStringLiteral("AUTOMATIZADA")).asFloat() == 1;
        // Kept as stored: the worker compares the supplier exactly.
        l.supplier = q.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString();
        l.host = text(q, "HOST_AUTOMATIZACAO");
        l.port = port(q, "PORT_AUTOMATIZACAO");
        lines.append(l);
    }
    return lines;
}

QList<StationSetup> readStations()
{
    db::Query q(kDataBase);
    q.setSql(QStringList{
        QStringLiteral(
            "SELECT P.ID_PARAMETRO_BALANCA, P.CODIGO_EMPRESA, P.ESTACAO, P.PORTA_LEITOR,"),
        QStringLiteral("       P.TIPO_LEITOR, P.PORTA_IMPRESSORA_1, P.PORTA_IMPRESSORA_2,"),
        QStringLiteral("       NVL(P.TERMINAL_SEM_PORTA_SERIAL, 0) TERMINAL_SEM_PORTA_SERIAL,"),
        QStringLiteral("       P.PLC_COMUNICACAO, P.PLC_TAG_SERVER, P.PLC_TAG_IDENTIFICADOR,"),
        QStringLiteral("       P.PLC_TAG_READ_ITEM1, P.PLC_TAG_WRITE_ITEM1"),
        QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral(" ORDER BY P.ESTACAO, P.CODIGO_EMPRESA, P.ID_PARAMETRO_BALANCA")});
    q.open();
    QList<StationSetup> stations;
    QHash<double, qsizetype> byId;
    for (q.first(); !q.eof(); q.next()) {
        StationSetup s;
        s.company = q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
        s.name = q.fieldByName(QStringLiteral("ESTACAO")).asString();
        s.readerPort = text(q, "PORTA_LEITOR");
        s.readerKind = text(q, "TIPO_LEITOR");
        s.printer1 = text(q, "PORTA_IMPRESSORA_1");
        s.printer2 = text(q, "PORTA_IMPRESSORA_2");
        s.withoutSerialPort = flag(q, "TERMINAL_SEM_PORTA_SERIAL");
        s.plcLink = text(q, "PLC_COMUNICACAO");
        s.tagServer = text(q, "PLC_TAG_SERVER");
        s.tagIdentifier = text(q, "PLC_TAG_IDENTIFICADOR");
        s.tagRead = text(q, "PLC_TAG_READ_ITEM1");
        s.tagWrite = text(q, "PLC_TAG_WRITE_ITEM1");
        byId.insert(q.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA")).asFloat(),
                    stations.size());
        stations.append(s);
    }

    // The item's port over the workstation's, as the worker loads it.
    db::Query items(kDataBase);
    items.setSql(QStringList{
        QStringLiteral("SELECT PBI.ID_PARAMETRO_BALANCA, PBI.ID_PARAMETRO_BALANCA_ITEM,"),
        QStringLiteral("       PBI.DESCRICAO_BALANCA, NVL(PBI.PADRAO, 0) PADRAO, PBI.COMUNICACAO,"),
        QStringLiteral("       NVL(PBI.PORTA, P.PORTA) PORTA, PBI.IP, PBI.IP_PORTA"),
        QStringLiteral(
            "  FROM ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PBI, ZAVRA_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral(" WHERE P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA"),
        QStringLiteral(" ORDER BY PBI.ID_PARAMETRO_BALANCA, NVL(PBI.PADRAO, 0) DESC,"),
        QStringLiteral("          PBI.ID_PARAMETRO_BALANCA_ITEM")});
    items.open();
    for (items.first(); !items.eof(); items.next()) {
        const auto it =
            byId.constFind(items.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA")).asFloat());
        if (it == byId.cend())
            continue;
        ScaleSetup s;
        s.id = items.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat();
        s.description = text(items, "DESCRICAO_BALANCA");
        s.isDefault = items.fieldByName(QStringLiteral("PADRAO")).asFloat() == 1;
        s.communication = text(items, "COMUNICACAO");
        s.port = text(items, "PORTA");
        s.ip = text(items, "IP");
        s.ipPort = port(items, "IP_PORTA");
        stations[it.value()].scales.append(s);
    }
    return stations;
}

std::optional<StationSetup> findStation(const QList<StationSetup> &stations, double company,
                                        const QString &name)
{
    for (const StationSetup &s : stations)
        if (s.company == company && s.name == name)
            return s;
    return std::nullopt;
}

QStringList stationNames(const QList<StationSetup> &stations, double company)
{
    QStringList names;
    for (const StationSetup &s : stations)
        if (s.company == company && !names.contains(s.name))
            names.append(s.name);
    return names;
}

} // namespace setup
