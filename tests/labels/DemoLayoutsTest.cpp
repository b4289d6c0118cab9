/*
 * Prints the demo plant's two box layouts to a file that takes the place of the printer, then
 * checks the label text and the layout's use counter. SetUp gives the process a workstation name,
 * collects the messages and registers the file as a printer; TearDown undoes the first two. The
 * test builds a label record for each layout, runs the job on it and reads the file back.
 */
#include "labels/GravadorMensagemPadrao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "base/Utilitarios.h"
#include "plantdb/DemoPlant.h"

#include "support/PlantFixture.h"
#include "support/ScopedSettings.h"

#include <QFile>
#include <QTemporaryDir>

// The demo plant's box layouts, template and export, printed by the label
// worker on the plant schema.
class DemoLayoutsTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override
    {
        PlantFixture::SetUp();
        setEnvironmentForTests([] { return std::optional<QString>(QStringLiteral("DEMO")); },
                               [] { return QStringLiteral("OUTRA"); });
        // Messages are collected in the fixture, where the test can check that there are none. The
        // previous receiver is kept for TearDown.
        anterior = InstalarMensagemPadrao(&mensagens);
        // The printer is a file: the settings name it as one.
        impressoras.set(QStringLiteral("printers/ZEBRA"), dir.filePath(QStringLiteral("zebra")));
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, since the installed receiver is one of its
        // members and would leave a dangling pointer behind.
        InstalarMensagemPadrao(anterior);
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }
    TEtiqueta etiqueta(int layout)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00001234");
        // Takes the lowest product code in the plant, so the label names a product that exists
        // without fixing its code here.
        e.codigoProduto =
            scalar(QStringLiteral("SELECT MIN(CODIGO_PRODUTO) FROM ZAVRA_VEN.PRODUTO")).toString();
        e.codigoEmpresa = core::Variant::fromInt(plantdb::DemoPlant::kCompany);
        e.pesoLiquido = 18.25;
        e.pesoBruto = 19;
        e.taraCaixa = 0.75;
        e.dataProducao = core::DateTime::fromDate(2026, 12, 15);
        e.dataValidade = core::DateTime::fromDate(2027, 3, 15);
        e.idLayoutImpressao = layout;
        e.portaImpressora = dir.filePath(QStringLiteral("zebra"));
        // Creates the file before the job needs it. Append mode keeps what is already there, and
        // the temporary QFile closes it at once.
        EXPECT_TRUE(QFile(e.portaImpressora).open(QIODevice::WriteOnly | QIODevice::Append));
        return e;
    }
    QByteArray impresso()
    {
        QFile f(dir.filePath(QStringLiteral("zebra")));
        // A file that cannot be opened gives empty bytes, which then fail the ^XA check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    GravadorMensagemPadrao mensagens;
    ExibidorMensagemPadrao *anterior = nullptr;
    QTemporaryDir dir;
    ScopedSettings impressoras;
};

TEST_F(DemoLayoutsTest, BothKindsOfBoxLabelPrint)
{
    for (int layout : {plantdb::DemoPlant::kBoxLayout, plantdb::DemoPlant::kExportLayout}) {
        SCOPED_TRACE(layout);
        TGeraEtiquetaTesteira job(etiqueta(layout), false);
        job.Execute();
        EXPECT_TRUE(mensagens.mensagens().isEmpty())
            << mensagens.mensagens().value(0).texto.toStdString();
        EXPECT_TRUE(job.etiquetaImpressa);
        const QString zpl = QString::fromUtf8(impresso());
        EXPECT_TRUE(zpl.startsWith(QStringLiteral("^XA"))) << zpl.toStdString();
        EXPECT_TRUE(zpl.contains(QStringLiteral("00001234"))) << zpl.toStdString();
        // The net weight of 18.25 is printed with a decimal comma and three places.
        EXPECT_TRUE(zpl.contains(QStringLiteral("18,250"))) << zpl.toStdString();
        EXPECT_TRUE(zpl.endsWith(QStringLiteral("^XZ\r\n"))) << zpl.toStdString();
        // Each layout has a counter of its own, so it stands at 1 in both rounds.
        EXPECT_EQ(
            scalar(QStringLiteral(
                       "SELECT QTDE_UTILIZACAO FROM ZAVRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1")
                       .arg(layout))
                .toInt(),
            1);
    }
}
