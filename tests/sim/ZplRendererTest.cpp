#include "ZplRenderer.h"
#include "Code128.h"

#include "support/PlantFixture.h"

#include "plantdb/DemoPlant.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Modules of some symbols as the published Code 128 table draws them.
constexpr const char *kStartB = "11010010000";
constexpr const char *kStartC = "11010011100";
constexpr const char *kStop = "1100011101011";

bool black(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The smallest rectangle holding every black dot; null when there is none.
QRect inkBounds(const QImage &image, const QRect &area = {})
{
    const QRect r = area.isNull() ? image.rect() : area;
    QRect out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (black(image, x, y))
                out = out.united(QRect(x, y, 1, 1));
    return out;
}

QImage one(const QByteArray &zpl)
{
    const QList<QImage> labels = ZplRenderer().render(zpl);
    EXPECT_EQ(labels.size(), 1);
    return labels.isEmpty() ? QImage() : labels.first();
}

} // namespace

TEST(Code128Test, ValuesAndModulesFollowThePublishedTable)
{
    struct Case {
        QString data;
        Code128::Mode mode;
        QList<int> values;
        QString modules;
    };
    const QList<Case> cases = {
        // "0" in subset B is value 16; check (104 + 16) mod 103 = 17.
        {QStringLiteral("0"),
         Code128::Mode::Normal,
         {104, 16, 17, 106},
         QString::fromLatin1(kStartB) + QStringLiteral("10011101100") +
             QStringLiteral("10011100110") + QString::fromLatin1(kStop)},
        // Subset C by invocation: pairs 12 and 34; check (105 + 12 + 2 * 34) mod 103 = 82.
        {QStringLiteral(">;1234"),
         Code128::Mode::Normal,
         {105, 12, 34, 82, 106},
         QString::fromLatin1(kStartC) + QStringLiteral("10110011100") +
             QStringLiteral("10001011000") + QStringLiteral("10010011110") +
             QString::fromLatin1(kStop)},
        // The same digits without invocation stay in subset B, as the printer's normal mode does.
        {QStringLiteral("1234"),
         Code128::Mode::Normal,
         {104, 17, 18, 19, 20, (104 + 17 + 36 + 57 + 80) % 103, 106},
         {}},
        // Automatic mode packs the digits in pairs.
        {QStringLiteral("1234"), Code128::Mode::Automatic, {105, 12, 34, 82, 106}, {}},
        // Letters in B, then four digits in C, the odd one back in B.
        {QStringLiteral("AB12345"),
         Code128::Mode::Automatic,
         {104, 33, 34, 99, 12, 34, 100, 21,
          (104 + 33 + 2 * 34 + 3 * 99 + 4 * 12 + 5 * 34 + 6 * 100 + 7 * 21) % 103, 106},
         {}},
        // Switching inside the data: ">5" to subset C, ">6" back to B.
        {QStringLiteral("X>51234>6Y"),
         Code128::Mode::Normal,
         {104, 56, 99, 12, 34, 100, 57,
          (104 + 56 + 2 * 99 + 3 * 12 + 4 * 34 + 5 * 100 + 6 * 57) % 103, 106},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const std::optional<QList<int>> values = Code128::encode(c.data, c.mode);
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(*values, c.values);
        if (!c.modules.isEmpty()) {
            EXPECT_EQ(Code128::modules(*values), c.modules);
        }
    }
    EXPECT_EQ(Code128::humanReadable(QStringLiteral(">;1234"), Code128::Mode::Normal),
              QStringLiteral("1234"));
    // A character outside every subset cannot be encoded.
    EXPECT_FALSE(Code128::encode(QStringLiteral("ç"), Code128::Mode::Normal).has_value());
}

// Each symbol has three bars and three spaces over 11 modules, the bars
// taking an even number of them, and no two symbols look alike.
TEST(Code128Test, EverySymbolIsWellFormedAndUnique)
{
    QStringList seen;
    for (int v = 0; v < Code128::kStop; ++v) {
        SCOPED_TRACE(v);
        const QString p = QString::fromLatin1(Code128::pattern(v));
        ASSERT_EQ(p.size(), 6);
        int total = 0;
        int bars = 0;
        for (int i = 0; i < 6; ++i) {
            const int w = p.at(i).digitValue();
            EXPECT_GE(w, 1);
            EXPECT_LE(w, 4);
            total += w;
            if (i % 2 == 0)
                bars += w;
        }
        EXPECT_EQ(total, 11);
        EXPECT_EQ(bars % 2, 0);
        EXPECT_FALSE(seen.contains(p));
        seen.append(p);
    }
    EXPECT_EQ(Code128::modules({Code128::kStop}), QString::fromLatin1(kStop));
}

TEST(ZplRendererTest, TextLandsAtItsFieldOrigin)
{
    const QImage image = one("^XA^PW400^LL200^FO100,50^A0N,40,40^FDHELLO^FS^XZ");
    ASSERT_EQ(image.size(), QSize(400, 200));
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.left(), 100, 4);
    EXPECT_GE(ink.top(), 50);
    EXPECT_LE(ink.bottom(), 90);
    // Capitals fill most of the cell.
    EXPECT_GE(ink.height(), 24);

    // ^FT puts the baseline at the origin: the same text ends there.
    const QImage typeset = one("^XA^PW400^LL200^FT100,90^A0N,40,40^FDHELLO^FS^XZ");
    const QRect t = inkBounds(typeset);
    EXPECT_NEAR(t.bottom(), 89, 2);
    EXPECT_NEAR(t.left(), 100, 4);

    // A wider font draws wider text.
    const QRect wide = inkBounds(one("^XA^PW800^LL200^FO100,50^A0N,40,80^FDHELLO^FS^XZ"));
    EXPECT_GT(wide.width(), ink.width() * 3 / 2);
}

TEST(ZplRendererTest, BoxesAndReversedFields)
{
    const QImage image = one("^XA^PW300^LL200^FO10,20^GB100,50,5^FS"
                             "^FO150,20^GB60,60,60^FS^FO150,20^FR^GB30,30,30^FS^XZ");
    EXPECT_TRUE(black(image, 10, 20));
    EXPECT_TRUE(black(image, 109, 69));
    EXPECT_TRUE(black(image, 14, 45));
    EXPECT_FALSE(black(image, 15, 45)); // inside the frame
    EXPECT_FALSE(black(image, 60, 45));
    EXPECT_FALSE(black(image, 9, 20));
    EXPECT_FALSE(black(image, 110, 20));
    // A reversed box turns the black beneath it white.
    EXPECT_FALSE(black(image, 160, 30));
    EXPECT_TRUE(black(image, 200, 70));
}

TEST(ZplRendererTest, BarsFollowTheModulesAtTheModuleWidth)
{
    const QImage image = one("^XA^PW400^LL100^FO10,5^BY3^BCN,50,N,N,N^FD>;1234^FS^XZ");
    const QString modules =
        Code128::modules(*Code128::encode(QStringLiteral(">;1234"), Code128::Mode::Normal));
    QString drawn;
    for (int x = 10; x < 10 + modules.size() * 3; x += 3)
        drawn += black(image, x + 1, 30) ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(drawn, modules);
    EXPECT_FALSE(black(image, 10 + static_cast<int>(modules.size()) * 3 + 1, 30));
    // The bars are as high as asked, with no line of text (f = N).
    EXPECT_EQ(inkBounds(image), QRect(10, 5, static_cast<int>(modules.size()) * 3, 50));

    // With its interpretation line the text sits below the bars.
    const QImage withLine = one("^XA^PW400^LL120^FO10,5^BY3^BCN,50,Y,N,N^FD>;1234^FS^XZ");
    const QRect below = inkBounds(withLine, QRect(0, 56, 400, 64));
    ASSERT_FALSE(below.isNull());
    EXPECT_GT(below.left(), 10);
}

// The same characters reached through hex escapes, another character set or
// other prefixes draw the same picture.
TEST(ZplRendererTest, EscapesCharacterSetsAndPrefixesGiveTheSameText)
{
    const QByteArray same[] = {
        "^XA^CI28^PW400^LL100^FO10,10^A0N,40,40^FDA\xc3\xa7"
        "B^FS^XZ",
        "^XA^PW400^LL100^FO10,10^A0N,40,40^FD"
        "A\xe7"
        "B^FS^XZ",
        "^XA^CI28^PW400^LL100^FO10,10^A0N,40,40^FH^FD_41_C3_A7_42^FS^XZ",
        "^XA^PW400^LL100^FO10,10^A0N,40,40^FH#^FDA#e7B^FS^XZ",
        "^XA^CC!!PW400!LL100!FO10,10!A0N,40,40!FDA\xe7"
        "B!FS!XZ",
        "~CC!!XA!PW400!LL100!FO10,10!A0N,40,40!FDA\xe7"
        "B!FS!XZ",
        "^XA^CD;^PW400^LL100^FO10;10^A0N;40;40^FDA\xe7"
        "B^FS^XZ",
        "^XA^PW400^LL100^FO10,10^FX a comment ^A0N,40,40^ZZ9^FDA\xe7"
        "B^FS^XZ",
    };
    const QImage utf8 = one("^XA^CI28^PW400^LL100^FO10,10^A0N,40,40^FDA\xc3\xa7"
                            "B^FS^XZ");
    ASSERT_FALSE(inkBounds(utf8).isNull());
    for (const QByteArray &zpl : same) {
        SCOPED_TRACE(zpl.toStdString());
        EXPECT_EQ(one(zpl), utf8);
    }
    EXPECT_NE(one("^XA^PW400^LL100^FO10,10^A0N,40,40^FDAcB^FS^XZ"), utf8);
}

TEST(ZplRendererTest, AFieldBlockWrapsItsText)
{
    const QImage image = one("^XA^PW400^LL300^FO20,20^FB200,4,0,L^A0N,30,30"
                             "^FDuma mensagem longa que não cabe em uma linha^FS^XZ");
    const QRect ink = inkBounds(image);
    EXPECT_LE(ink.right(), 20 + 200);
    EXPECT_GE(ink.height(), 60); // at least three lines
    // A break of its own starts a new line.
    const QRect two = inkBounds(one("^XA^PW400^LL300^FO20,20^FB300,3,0,L^A0N,30,30^FDA\\&B^FS^XZ"));
    EXPECT_GE(two.height(), 40);
}

class ZplRendererDemoTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
};

// The demo plant's box and error labels, filled with sample values.
TEST_F(ZplRendererDemoTest, TheDemoLabelsDraw)
{
    const QList<std::pair<int, QList<std::pair<QString, QString>>>> layouts = {
        {plantdb::DemoPlant::kBoxLayout,
         {{QStringLiteral("EMPRESA"), QStringLiteral("FRIGORÍFICO DEMONSTRAÇÃO LTDA")},
          {QStringLiteral("SIF"), QStringLiteral("1234")},
          {QStringLiteral("DESCRICAO"), QStringLiteral("PICANHA BOVINA")},
          {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("12345")},
          {QStringLiteral("DATA_PRODUCAO"), QStringLiteral("15/12/2026")},
          {QStringLiteral("DATA_VALIDADE"), QStringLiteral("14/03/2027")},
          {QStringLiteral("PESO_LIQUIDO"), QStringLiteral("21,000")},
          {QStringLiteral("TARA"), QStringLiteral("0,500")},
          {QStringLiteral("PESO_BRUTO"), QStringLiteral("21,500")},
          {QStringLiteral("NUMERO_CAIXA"), QStringLiteral("2612150001")}}},
        {plantdb::DemoPlant::kErrorLayout,
         {{QStringLiteral("LINHA"), QStringLiteral("LINHA 2")},
          {QStringLiteral("DATA_HORA"), QStringLiteral("15/12/2026 10:00:00")},
          {QStringLiteral("ID_REGISTRO"), QStringLiteral("17")},
          {QStringLiteral("MENSAGEM"),
           QStringLiteral("ERROR_0002: Não leitura de peso na balança")},
          {QStringLiteral("LEITURA"), QStringLiteral("0000123450000002002R1010%00000g")}}},
    };
    for (const auto &[layout, values] : layouts) {
        SCOPED_TRACE(layout);
        QString zpl = scalar(QStringLiteral("SELECT LAYOUT_ETIQUETA FROM ZAVRA_VEN.LAYOUT_EXP "
                                            "WHERE ID_LAYOUT_EXP = %1")
                                 .arg(layout))
                          .toString();
        ASSERT_FALSE(zpl.isEmpty());
        for (const auto &[name, value] : values)
            zpl.replace(QStringLiteral("<<") + name + QStringLiteral(">>"), value);
        const QImage image = one(zpl.toUtf8());
        // 100 x 80 mm at 8 dots per millimetre.
        EXPECT_EQ(image.size(), QSize(800, 640));
        const QRect ink = inkBounds(image);
        EXPECT_NEAR(ink.left(), 32, 4);
        // Accents may rise a little above a field's top.
        EXPECT_GE(ink.top(), 32 - 8);
        EXPECT_LT(ink.right(), 800);
    }
}

// The printer stand-in with --png keeps a picture beside each job.
TEST(ZplPrinterSimPictureTest, EachJobGetsItsPicture)
{
    const QString program = QStringLiteral(PRODUCAO_BINARY_DIR "/bin/zpl_printer_sim");
    ASSERT_TRUE(QFile::exists(program));
    QTemporaryDir dir;
    QProcess sim;
    sim.start(program,
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"), dir.path(),
               QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--png")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const QString first = QString::fromUtf8(sim.readLine()).trimmed();
    const auto m =
        QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$")).match(first);
    ASSERT_TRUE(m.hasMatch()) << first.toStdString();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m.captured(1).toUShort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("^XA^PW200^LL100^FO10,10^GB50,50,50^FS^XZ");
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    socket.disconnectFromHost();
    ASSERT_TRUE(sim.waitForFinished(20000));
    EXPECT_EQ(sim.exitCode(), 0);
    const QString out = QString::fromUtf8(sim.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("picture 1: "))) << out.toStdString();

    const QImage picture(QDir(dir.path()).filePath(QStringLiteral("job-0001.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(200, 100));
    EXPECT_TRUE(black(picture, 30, 30));
    EXPECT_FALSE(black(picture, 100, 30));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("job-0001.zpl"))));
}
