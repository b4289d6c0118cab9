#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the plant database stores about its lines and the workstations that
// run them, read through the statement layer's connection "Data_Base".
namespace setup {

// One row of ZAVRA_PCP.LINHA_PRODUCAO, as far as reaching its devices goes.
struct LineSetup {
    double id = 0;           // ID_LINHA_PRODUCAO
    QString description;     // DESCRICAO
    double company = 0;      // CODIGO_EMPRESA
    bool active = false;     // ATIVA = 1
    bool automated = false;  // UTILIZA_ESTEIRA_AUTOMATIZADA = 1
    QString supplier;        // FORNECEDOR_ESTEIRA_AUTOMAT
    QString host;            // HOST_AUTOMATIZACAO
    std::optional<int> port; // PORT_AUTOMATIZACAO

    QString idText() const;
};

// One row of ZAVRA_PCP.PARAMETRO_BALANCA_ITEM: a scale of the workstation.
struct ScaleSetup {
    double id = 0;             // ID_PARAMETRO_BALANCA_ITEM
    QString description;       // DESCRICAO_BALANCA
    bool isDefault = false;    // PADRAO = 1: the scale a line's worker opens
    QString communication;     // COMUNICACAO: "S" serial, "I" TCP
    QString port;              // NVL(item's PORTA, workstation's PORTA)
    QString ip;                // IP
    std::optional<int> ipPort; // IP_PORTA
};

// One row of ZAVRA_PCP.PARAMETRO_BALANCA: a workstation's devices for one
// company, with its scales.
struct StationSetup {
    double company = 0;             // CODIGO_EMPRESA
    QString name;                   // ESTACAO
    QString readerPort;             // PORTA_LEITOR
    QString readerKind;             // TIPO_LEITOR
    QString printer1;               // PORTA_IMPRESSORA_1, where the line's labels print
    QString printer2;               // PORTA_IMPRESSORA_2
    bool withoutSerialPort = false; // TERMINAL_SEM_PORTA_SERIAL <> 0
    QString plcLink;                // PLC_COMUNICACAO
    QString tagServer;              // PLC_TAG_SERVER
    QString tagIdentifier;          // PLC_TAG_IDENTIFICADOR
    QString tagRead;                // PLC_TAG_READ_ITEM1, the data items' stem
    QString tagWrite;               // PLC_TAG_WRITE_ITEM1
    QList<ScaleSetup> scales;       // default first, then by id

    // The scale a line's worker opens: the first default one.
    std::optional<ScaleSetup> defaultScale() const;
};

// The lines, by id.
QList<LineSetup> readLines();
// The workstations, by name and company.
QList<StationSetup> readStations();

// The workstation's row for the company, if the plant has one.
std::optional<StationSetup> findStation(const QList<StationSetup> &stations, double company,
                                        const QString &name);
// The names of the workstations with a row for the company.
QStringList stationNames(const QList<StationSetup> &stations, double company);

// A number as the plant shows it: without decimals when it has none.
QString numberText(double value);

} // namespace setup
