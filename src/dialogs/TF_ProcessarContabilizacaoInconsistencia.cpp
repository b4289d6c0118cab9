#include "TF_ProcessarContabilizacaoInconsistencia.h"

#include "base/NomeConexao.h"
#include "dialogs/RelatorioInconsistencia.h"

#include "platform/report/Report.h"
#include "platform/ui/QtToolIcons.h"

#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

struct ColunaGrade {
    const char *campo;
    const char *titulo;
};

const ColunaGrade kGrade[] = {
    {"CODIGO_EMPRESA", "Empresa"}, {"DATA", "Data"},           {"CHAVE", "Chave"},
    {"ESPECIE", "Espécie"},        {"DOCUMENTO", "Documento"}, {"DESCRICAO", "Descrição"}};

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(kDataBase)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 500);

    B_Imprime = adicionaBotao(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), ui::QtToolIcons::print());

    DS_Inconsistencia = new ModeloConsulta(Q_Inconsistencia, this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(DS_Inconsistencia);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    areaCliente()->addWidget(cxGrid1, 1);
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    areaCliente()->addWidget(lbTotal);

    Q_Inconsistencia.setSql(RelatorioInconsistencia::SqlInconsistencia());
    Q_Inconsistencia.open();
    atualizaGrade();

    sEmpresaContabil = RelatorioInconsistencia::EmpresaContabil();
    sPeriodoContabil = RelatorioInconsistencia::PeriodoContabil();

    connect(B_Imprime, &QToolButton::clicked, this,
            &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaGrade()
{
    DS_Inconsistencia->recarrega();
    QHeaderView *cabecalho = cxGrid1->horizontalHeader();
    for (int c = 0; c < DS_Inconsistencia->columnCount(); ++c)
        cxGrid1->setColumnHidden(c, true);
    int posicao = 0;
    for (const ColunaGrade &g : kGrade) {
        const int c = DS_Inconsistencia->colunaDoCampo(QString::fromLatin1(g.campo));
        if (c < 0)
            continue;
        DS_Inconsistencia->setTitulo(c, QString::fromUtf8(g.titulo));
        cxGrid1->setColumnHidden(c, false);
        cabecalho->moveSection(cabecalho->visualIndex(c), posicao++);
    }
    cxGrid1->resizeColumnsToContents();
    const int empresa = DS_Inconsistencia->colunaDoCampo(QStringLiteral("CODIGO_EMPRESA"));
    if (empresa >= 0 && cxGrid1->columnWidth(empresa) < 80)
        cxGrid1->setColumnWidth(empresa, 80);
    lbTotal->setText(RelatorioInconsistencia::Total(DS_Inconsistencia->rowCount()));
}

std::unique_ptr<report::Report> TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    return RelatorioInconsistencia::Relatorio(Q_Inconsistencia, sEmpresaContabil, sPeriodoContabil,
                                              QDateTime::currentDateTime());
}

QPrinter &TF_ProcessarContabilizacaoInconsistencia::impressora()
{
    if (!m_impressora)
        m_impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_impressora;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    const std::unique_ptr<report::Report> relatorio = RelatorioBeforePrint();
    QPrinter &printer = impressora();
    // A PDF file is printed to only when one was named; otherwise the report
    // needs a printer of the system, and without one the operator is told
    // so rather than shown the printing system's own failure.
    const bool paraArquivo = printer.outputFormat() == QPrinter::PdfFormat &&
                             !printer.outputFileName().isEmpty();
    if (!paraArquivo && (!printer.isValid() || QPrinterInfo::availablePrinterNames().isEmpty()))
        throw std::runtime_error("Nenhuma impressora disponível para o relatório.");
    printer.setDocName(relatorio->documentName());
    printer.setFullPage(true);
    relatorio->print(printer);
}
