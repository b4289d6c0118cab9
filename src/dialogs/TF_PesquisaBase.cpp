#include "TF_PesquisaBase.h"

#include "base/NomeConexao.h"
#include "platform/ui/OperatorDialogs.h"
#include "platform/ui/QtToolIcons.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TF_PesquisaBase::TF_PesquisaBase(const QString &nomeGrade, QWidget *parent)
    : TF_Global_Form5(parent), Query(kDataBase)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    B_OK = adicionaBotao(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                         ui::QtToolIcons::ok());
    B_Cancela = adicionaBotao(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                              ui::QtToolIcons::cancel());
    B_Tabela =
        adicionaBotao(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString(), QIcon());
    B_Tabela->setVisible(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    areaCliente()->addWidget(Panel1);

    DS_Query = new ModeloConsulta(Query, this);
    DS_Query->setObjectName(QStringLiteral("DS_Query"));
    grade = new QTableView(this);
    grade->setObjectName(nomeGrade);
    grade->setModel(DS_Query);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    grade->horizontalHeader()->setSectionsClickable(true);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setMinimumSize(560, 300);
    grade->setContextMenuPolicy(Qt::CustomContextMenu);
    areaCliente()->addWidget(grade, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Pesquisar1);
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    OK1->setShortcutContext(Qt::WidgetShortcut);
    grade->addAction(OK1);
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    Cancela1->setShortcutContext(Qt::WindowShortcut);
    addAction(Cancela1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Localizar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Panel1->addAction(Localizar1);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(B_OK, &QToolButton::clicked, this, &TF_PesquisaBase::B_OKClick);
    connect(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaBase::B_CancelaClick);
    connect(OK1, &QAction::triggered, this, [this] { B_OK->click(); });
    connect(Cancela1, &QAction::triggered, this, [this] { B_Cancela->click(); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { pesquisa(); });
    connect(Localizar1, &QAction::triggered, this, [this] {
        pesquisa();
        if (isVisible())
            grade->setFocus(Qt::OtherFocusReason);
    });
    connect(grade, &QTableView::doubleClicked, this, [this] { duploClique(); });
    connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { tituloClicado(coluna); });
    connect(grade, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(grade->viewport()->mapToGlobal(at)); });
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
}

TF_PesquisaBase::~TF_PesquisaBase()
{
    grade->horizontalHeader()->disconnect(this);
    grade->disconnect(this);
}

void TF_PesquisaBase::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaBase::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void TF_PesquisaBase::duploClique()
{
    B_OK->click();
}

int TF_PesquisaBase::linhaAtual() const
{
    const QModelIndex atual = grade->currentIndex();
    return atual.isValid() ? atual.row() : -1;
}

core::Variant TF_PesquisaBase::valorAtual(int campo) const
{
    return DS_Query->valor(linhaAtual(), campo - 1);
}

void TF_PesquisaBase::atualizaGrade()
{
    DS_Query->recarrega();
    // Columns as wide as their contents, within reason.
    grade->resizeColumnsToContents();
    for (int c = 0; c < DS_Query->columnCount(); ++c)
        grade->setColumnWidth(c, std::min(grade->columnWidth(c), 360));
    aposAtualizar();
    if (DS_Query->rowCount() > 0) {
        int coluna = 0;
        while (coluna < DS_Query->columnCount() - 1 && grade->isColumnHidden(coluna))
            ++coluna;
        grade->setCurrentIndex(DS_Query->index(0, coluna));
    }
}

int TF_PesquisaBase::exibe()
{
    if (result() == QDialog::Accepted)
        return QDialog::Accepted;
    return ui::dialogs().showModal(*this);
}
