#include "TF_PesquisaGlobal5Report.h"

#include "platform/ui/OperatorDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

// A grid of one selection column and nine data columns.
constexpr int kColunasDeDados = 9;

QToolButton *botaoSelecao(QWidget *parent, const QString &name, const QString &caption,
                          const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : TF_PesquisaPorCampo(QStringLiteral("cxGrid1"),
                          {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                           QStringLiteral("Contendo"), QStringLiteral("="), QStringLiteral("<"),
                           QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                           QStringLiteral("<>")},
                          true, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));

    auto *opcoes = new QHBoxLayout;
    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto *selecao = new QHBoxLayout(pnlMultiplasSelecao);
    selecao->setContentsMargins(0, 0, 0, 0);
    btnSelecionarTodos = botaoSelecao(pnlMultiplasSelecao, QStringLiteral("btnSelecionarTodos"),
                                      QStringLiteral("Todos"), QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = botaoSelecao(pnlMultiplasSelecao, QStringLiteral("btnDesmarcarTodos"),
                                     QStringLiteral("Nenhum"), QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao =
        botaoSelecao(pnlMultiplasSelecao, QStringLiteral("btnInverterSelecao"),
                     QStringLiteral("Inverter"), QStringLiteral("Inverter Seleção"));
    selecao->addWidget(btnSelecionarTodos);
    selecao->addWidget(btnDesmarcarTodos);
    selecao->addWidget(btnInverterSelecao);
    opcoes->addWidget(pnlMultiplasSelecao);
    opcoes->addStretch(1);
    pnlAtivo = new QFrame(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    opcoes->addWidget(pnlAtivo);
    // Between the search panel and the grid.
    areaCliente()->insertLayout(1, opcoes);

    // A selected row in white on blue.
    QPalette cores = grade->palette();
    cores.setColor(QPalette::Highlight, QColor(10, 36, 106));
    cores.setColor(QPalette::HighlightedText, Qt::white);
    cores.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    cores.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    grade->setPalette(cores);
    DS_Query->corDoTexto = [this](int linha) {
        const int c = colunaAtivo();
        if (pnlAtivo->isVisibleTo(this) && c >= 0 &&
            DS_Query->valor(linha, c).toString() != QLatin1String("1"))
            return QColor(Qt::red);
        return QColor(Qt::black);
    };

    B_Pesquisar->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString &texto) { B_Pesquisar->setEnabled(!texto.isEmpty()); });
    connect(btnSelecionarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::SelecionarTodos);
    connect(btnDesmarcarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::DesmarcarTodos);
    connect(btnInverterSelecao, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::InverterSelecao);
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { B_PesquisarClick(); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { B_PesquisarClick(); });
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal5Report::MontaConsulta()
{
    montaConsulta(parametrosPesquisa.Sql);
}

int TF_PesquisaGlobal5Report::colunaSel() const
{
    return parametrosPesquisa.utilizaMultiplasSelecao
               ? DS_Query->colunaDoCampo(QStringLiteral("SEL"))
               : -1;
}

int TF_PesquisaGlobal5Report::colunaAtivo() const
{
    return parametrosPesquisa.nomeCampoAtivo.isEmpty()
               ? -1
               : DS_Query->colunaDoCampo(parametrosPesquisa.nomeCampoAtivo);
}

void TF_PesquisaGlobal5Report::aposAtualizar()
{
    const int sel = colunaSel();
    const int ativo = colunaAtivo();
    DS_Query->setColunaMarcacao(sel);
    if (sel >= 0)
        DS_Query->setTitulo(sel, QString());
    int dados = 0;
    for (int c = 0; c < DS_Query->columnCount(); ++c) {
        const QString campo = DS_Query->campos()[c].toUpper();
        bool oculta = c == ativo;
        if (c != sel && !oculta)
            oculta = ++dados > kColunasDeDados;
        if (c != sel && campo == QLatin1String("SEL") &&
            !parametrosPesquisa.utilizaMultiplasSelecao)
            oculta = true;
        grade->setColumnHidden(c, oculta);
    }
    grade->horizontalHeader()->setSectionResizeMode(dados > 3 ? QHeaderView::ResizeToContents
                                                              : QHeaderView::Stretch);
    if (sel >= 0)
        grade->horizontalHeader()->setSectionResizeMode(sel, QHeaderView::ResizeToContents);
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::optional<QStringList> resultado;
    try {
        setResult(0);
        const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty() &&
            parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!parametrosPesquisa.nomeCampoAtivo.isEmpty());

        MontaConsulta();
        mostraPainel(true);
        B_Pesquisar->setEnabled(!Word_Search->text().isEmpty());
        preencheCampos();
        // The active flag and the selection column are not search fields.
        for (const QString &fora : {parametrosPesquisa.nomeCampoAtivo, QStringLiteral("SEL")}) {
            if (fora.isEmpty())
                continue;
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (ComboBox1->itemText(i).compare(fora, Qt::CaseInsensitive) == 0)
                    ComboBox1->removeItem(i);
        }
        selecionaPadrao(
            parametrosPesquisa.DefaultField.isNull() ? 0 : parametrosPesquisa.DefaultField.toInt(),
            parametrosPesquisa.DefaultOperator.isNull()
                ? 0
                : parametrosPesquisa.DefaultOperator.toInt());
        preparaExibicao();
        const bool aceito = exibe() == QDialog::Accepted;
        if (aceito) {
            resultado = valoresEscolhidos();
            LimpaParametros();
        }
        Query.close();
        DS_Query->recarrega();
    } catch (const std::exception &e) {
        // The caller gets what was built; the parameters start over.
        qWarning().noquote() << objectName() << e.what();
        LimpaParametros();
    }
    return resultado;
}

void TF_PesquisaGlobal5Report::preparaExibicao()
{
    Word_Search->selectAll();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_PesquisarClick();
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent *event)
{
    TF_PesquisaPorCampo::showEvent(event);
    Word_Search->setFocus(Qt::OtherFocusReason);
    Word_Search->selectAll();
}

void TF_PesquisaGlobal5Report::done(int result)
{
    TF_PesquisaPorCampo::done(result);
    if (result != QDialog::Accepted)
        LimpaParametros();
}

QStringList TF_PesquisaGlobal5Report::valoresEscolhidos()
{
    const int resultField =
        parametrosPesquisa.ResultField.isNull() ? 1 : parametrosPesquisa.ResultField.toInt();
    // Positions count the data fields; with multiple selection the
    // statement's first field is the selection field.
    const int coluna = parametrosPesquisa.utilizaMultiplasSelecao ? resultField : resultField - 1;
    auto texto = [&](int linha) { return DS_Query->valor(linha, coluna).toString(); };
    QStringList valores;
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        if (linhaAtual() >= 0)
            valores.append(texto(linhaAtual()));
        return valores;
    }
    if (DS_Query->rowCount() == 1)
        return {texto(0)};
    const int sel = colunaSel();
    for (int linha = 0; linha < DS_Query->rowCount(); ++linha)
        if (DS_Query->valor(linha, sel).toString() == QLatin1String("1"))
            valores.append(texto(linha));
    return valores;
}

void TF_PesquisaGlobal5Report::B_PesquisarClick()
{
    if (pnlAtivo->isVisibleTo(this) && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::dialogs().ask({ui::Icon::Information,
                           QStringLiteral("Informação"),
                           QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                           {ui::Answer::Ok}});
        return;
    }
    MontaConsulta();
    QString linhaFinal;
    if (pnlAtivo->isVisibleTo(this)) {
        const QString &ativo = parametrosPesquisa.nomeCampoAtivo;
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            linhaFinal = QStringLiteral(" AND ") + ativo + QStringLiteral(" = 1 ");
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            linhaFinal = QStringLiteral(" AND ") + ativo + QStringLiteral(" = 0 ");
        else
            linhaFinal = QStringLiteral("");
    }
    filtra(linhaFinal);
    regraDeUmaLinha();
}

void TF_PesquisaGlobal5Report::marca(Marcacao como)
{
    const int sel = colunaSel();
    if (sel < 0)
        return;
    if (!Query.active()) {
        Query.open();
        atualizaGrade();
    }
    if (DS_Query->rowCount() == 0)
        return;
    const QModelIndex lembrada = grade->currentIndex();
    for (int linha = 0; linha < DS_Query->rowCount(); ++linha) {
        const bool marcada = DS_Query->valor(linha, sel).toString() == QLatin1String("1");
        bool nova = como == Marcacao::Todos;
        if (como == Marcacao::Inverter)
            nova = !marcada;
        DS_Query->setValor(linha, sel, core::Variant::fromInt(nova ? 1 : 0));
    }
    grade->setCurrentIndex(lembrada);
}

void TF_PesquisaGlobal5Report::SelecionarTodos()
{
    marca(Marcacao::Todos);
}

void TF_PesquisaGlobal5Report::DesmarcarTodos()
{
    marca(Marcacao::Nenhum);
}

void TF_PesquisaGlobal5Report::InverterSelecao()
{
    marca(Marcacao::Inverter);
}

void TF_PesquisaGlobal5Report::duploClique()
{
    if (parametrosPesquisa.utilizaMultiplasSelecao && linhaAtual() >= 0 && colunaSel() >= 0)
        DS_Query->setValor(linhaAtual(), colunaSel(), core::Variant::fromInt(1));
    B_OK->click();
}
