// Renders each screen of the module offscreen to PNG, and the reports to PDF
// and PNG pages, under <build>/capturas for a person to look at; checks on
// the way that no caption is cut and no two controls overlap.

#include "console/RelatorioErros.h"
#include "console/TF_Preview.h"
#include "console/TF_ProducaoAutomatizada.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "dialogs/TF_ProcessarContabilizacaoInconsistencia.h"
#include "dialogs/TF_Erro.h"

#include "platform/report/Report.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include "ScreenHelpers.h"
#include "support/PlantFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <functional>

namespace {

QString pasta()
{
    const QString dir = QStringLiteral(PRODUCAO_BINARY_DIR "/capturas");
    QDir().mkpath(dir);
    return dir;
}

// Captions wider than their control, and visible siblings that overlap.
QStringList problemas(QWidget *tela)
{
    QStringList out;
    const QList<QWidget *> todos = tela->findChildren<QWidget *>();
    for (QWidget *w : todos) {
        if (!w->isVisible() || w->window() != tela)
            continue;
        const bool texto = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w);
        if (texto && w->width() + 1 < w->sizeHint().width())
            out.append(QStringLiteral("%1 is %2 px wide for %3")
                           .arg(w->objectName())
                           .arg(w->width())
                           .arg(w->sizeHint().width()));
        if (texto && w->height() + 1 < w->sizeHint().height())
            out.append(QStringLiteral("%1 is %2 px high for %3")
                           .arg(w->objectName())
                           .arg(w->height())
                           .arg(w->sizeHint().height()));
        // A picture filling its parent is a background, under everything.
        const bool fundo = w->parentWidget() && w->geometry().contains(w->parentWidget()->rect());
        if (fundo || (!texto && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w)))
            continue;
        for (QWidget *outro : todos) {
            if (outro == w || !outro->isVisible() || outro->parentWidget() != w->parentWidget() ||
                outro->window() != tela)
                continue;
            const bool controle =
                qobject_cast<QLabel *>(outro) || qobject_cast<QAbstractButton *>(outro) ||
                qobject_cast<QLineEdit *>(outro) || qobject_cast<QComboBox *>(outro);
            const bool outroFundo = outro->geometry().contains(outro->parentWidget()->rect());
            if (controle && !outroFundo && w < outro && w->geometry().intersects(outro->geometry()))
                out.append(
                    QStringLiteral("%1 overlaps %2").arg(w->objectName(), outro->objectName()));
        }
    }
    return out;
}

QStringList captura(QWidget *tela, const QString &nome)
{
    QApplication::processEvents();
    const QImage imagem = tela->grab().toImage();
    EXPECT_TRUE(imagem.save(pasta() + QLatin1Char('/') + nome + QStringLiteral(".png"))) << nome;
    return problemas(tela);
}

void paginas(const report::Report &r, const QString &nome)
{
    r.savePdf(pasta() + QLatin1Char('/') + nome + QStringLiteral(".pdf"));
    for (int p = 0; p < r.pageCount(); ++p)
        EXPECT_TRUE(r.pageImage(p, 150 / 25.4)
                        .save(pasta() + QStringLiteral("/%1-pagina%2.png").arg(nome).arg(p + 1)));
}

class CapturaTelasTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        PlantFixture::SetUp();
        exec(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
    }
    void TearDown() override
    {
        ui::setDialogs(nullptr);
        PlantFixture::TearDown();
    }

    // Shows a modal dialog as a window long enough to capture it.
    struct Dialogs : ui::RecordingDialogs {
        std::function<void(QDialog &)> aoMostrar;
        int showModal(QObject &dialog) override
        {
            RecordingDialogs::showModal(dialog);
            auto *d = qobject_cast<QDialog *>(&dialog);
            if (d && aoMostrar) {
                d->show();
                QApplication::processEvents();
                aoMostrar(*d);
                d->hide();
            }
            return d ? d->result() : 0;
        }
    } dialogs;
};

TEST_F(CapturaTelasTest, Console)
{
    TF_ProducaoAutomatizada console;
    console.show();
    EXPECT_EQ(captura(&console, QStringLiteral("console")), QStringList());
}

TEST_F(CapturaTelasTest, PreviewWithTheErrorCodeReport)
{
    RelatorioErros relatorio;
    relatorio.Q_ListError.open();
    const auto r = relatorio.ppRListError();
    paginas(*r, QStringLiteral("tabela-de-erros"));

    TF_Preview preview;
    preview.bind(r.get());
    preview.resize(1280, 860);
    ASSERT_TRUE(showActive(&preview));
    EXPECT_EQ(captura(&preview, QStringLiteral("preview-largura")), QStringList());
    preview.AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
    preview.AdrockComboBox1Change();
    EXPECT_EQ(captura(&preview, QStringLiteral("preview-pagina-inteira")), QStringList());
}

TEST_F(CapturaTelasTest, SearchOverProducts)
{
    TF_PesquisaGlobal5 pesquisa;
    QStringList achados;
    dialogs.aoMostrar = [&](QDialog &d) {
        achados = captura(&d, QStringLiteral("pesquisa-produtos"));
        pesquisa.B_Cancela->click();
    };
    pesquisa.Open(
        QStringLiteral(
            "SELECT p.ROWID, p.CODIGO_PRODUTO, p.DESCRICAO, p.ATIVO FROM ZAVRA_VEN.PRODUTO p"),
        2, 3, 3, pgStyle::pgWordSearch, QStringLiteral("CODIGO_PRODUTO"));
    EXPECT_EQ(achados, QStringList());

    TF_PesquisaGlobal5Report relatorio;
    relatorio.parametrosPesquisa.Sql =
        QStringLiteral("SELECT 0 SEL, CODIGO_PRODUTO, DESCRICAO, ATIVO FROM ZAVRA_VEN.PRODUTO");
    relatorio.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialogs.aoMostrar = [&](QDialog &d) {
        relatorio.chkInativos->setChecked(true);
        relatorio.B_PesquisarClick();
        relatorio.DS_Query->setData(relatorio.DS_Query->index(0, 0), Qt::Checked,
                                    Qt::CheckStateRole);
        achados = captura(&d, QStringLiteral("pesquisa-relatorio"));
        relatorio.B_Cancela->click();
    };
    relatorio.Open();
    EXPECT_EQ(achados, QStringList());
}

TEST_F(CapturaTelasTest, AccountingInconsistencies)
{
    exec(QStringLiteral(
        "INSERT INTO ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO "
        "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
        "SELECT 1, SYSDATE, 'NF-1', 'NFE', '000123', 'Conta contábil 3.1.01.002 sem plano de "
        "contas vinculado no período; verifique o cadastro do plano e reprocesse a nota' FROM DUAL "
        "UNION ALL SELECT 1, SYSDATE - 1, 'NF-2', 'CTE', '000045', 'Centro de custo inativo' FROM "
        "DUAL "
        "UNION ALL SELECT 1, SYSDATE - 2, 'EST-9', 'EST', '7781', 'Histórico padrão ausente' FROM "
        "DUAL"));
    TF_ProcessarContabilizacaoInconsistencia tela;
    tela.show();
    EXPECT_EQ(captura(&tela, QStringLiteral("inconsistencias")), QStringList());
    paginas(*tela.RelatorioBeforePrint(), QStringLiteral("inconsistencias"));
}

TEST_F(CapturaTelasTest, ErrorDialog)
{
    TF_Erro erro;
    QStringList achados;
    dialogs.aoMostrar = [&](QDialog &d) { achados = captura(&d, QStringLiteral("erro")); };
    erro.Translate(
        nullptr,
        QStringLiteral("ORA-00001: unique constraint (ZAVRA_PCP.PK_LOTE_ENTRADA) violated"));
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(achados, QStringList());
}

} // namespace
