#pragma once

#include <QList>
#include <QString>

namespace db {
class Engine;
}

namespace plantdb {

// A small meat plant to try the console on: one company, an automated line
// for each conveyor supplier plus a reader-and-scale line, products, orders
// for the day of creation, unused pre-labels and the label layouts. Its
// workstation parameters are stored for the workstation "DEMO" (select them
// with ClientName=DEMO).
class DemoPlant {
public:
    static constexpr const char *kWorkstation = "DEMO";
    static constexpr int kCompany = 1;
    static constexpr int kPreLabelsPerLine = 20;
    static constexpr int kBoxLayout = 1;
    static constexpr int kErrorLayout = 2;
    // The box label again as an export layout (registers and fields), for
    // items or lines that use that kind; no demo item points at it.
    static constexpr int kExportLayout = 3;
    // Records for the label worker's optional steps: the traced receipt
    // item of raw material and the box its receipt entered, and a box of
    // the day before in stock (product 12345) that a label can reprocess.
    static constexpr int kTracedReceiptItem = 1;
    static constexpr int kReceivedBox = 900001;
    static constexpr int kStockBox = 900002;

    // One box that passes every check of the line's cycle on a fresh demo
    // database (the line's first pre-label).
    struct SampleBox {
        int line = 0;             // ID_LINHA_PRODUCAO
        QString supplier;         // FORNECEDOR_ESTEIRA_AUTOMAT, empty for reader and scale
        int automationPort = 0;   // PORT_AUTOMATIZACAO
        double preLabel = 0;      // ID_PRE_ETIQUETA
        QString productCode;      // CODIGO_PRODUTO
        QString boxString;        // the box string the cycle cuts into fields
        QString sourceText;       // what the line's source delivers (controller message or bar code)
        QString scaleFrame;       // reader-and-scale line: the scale frame (STX first)
        double netWeight = 0;     // kg the box is recorded with
    };

    // Fills the demo plant into a freshly created schema (same transaction).
    static void create(db::Engine &engine);

    // Pre-labels beyond the first 20 of each line, for demo runs that go on
    // and on: the k-th (k from 1 to 999 999) of line l has the id
    // l * 100 000 000 + k and the alphanumeric id of the line's digit and k
    // in six digits ("2000017"); every third is of product 23456, the others
    // of 12345.
    static constexpr int kMaxExtraPreLabels = 999'999;
    static qint64 extraPreLabelId(int line, int k);
    static QString extraPreLabelAlfa(int line, int k);
    static QString extraPreLabelProduct(int k);
    // The highest k of the line's extra pre-labels in the database, 0 when none.
    static int lastExtraPreLabel(db::Engine &engine, int line);
    // Adds the line's extra pre-labels first .. first + count - 1.
    static void addPreLabels(db::Engine &engine, int line, int first, int count);

    // Where the demo's devices listen (all on 127.0.0.1).
    struct DevicePorts {
        int printer = 9100;
        int aplipack = 9101;
        int torfresma = 9102;
        int asuan = 9103;
        int scale = 9105;
    };
    // Points the lines, the workstation's printer and tag server and its
    // scale at these ports.
    static void setDevicePorts(db::Engine &engine, const DevicePorts &ports);
    // Gets a demo database ready for today: a line whose newest order is of
    // an earlier day gets a copy of it (items, deboning weighings and start
    // included) for today, and the line's order of today may produce
    // without limit.
    static void prepareForToday(db::Engine &engine);

    static QList<SampleBox> sampleBoxes();
};

} // namespace plantdb
