#include "TF_Preview.h"

#include "console/TNumEdit.h"
#include "console/ZoomPreview.h"

#include "platform/report/QtViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/OperatorDialogs.h"
#include "platform/ui/QtToolIcons.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_Preview *F_Preview = nullptr;

namespace {

QToolButton *bigButton(QWidget *parent, const QString &name, const QString &caption,
                       const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(87, 50);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton *smallButton(QWidget *parent, const QString &name, const QString &hint,
                         const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A framed group with its caption above its controls.
QFrame *group(QWidget *parent, const QString &name, QLabel *&label, const QString &labelName,
              const QString &caption, QHBoxLayout *&row)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 1, 4, 3);
    column->setSpacing(1);
    label = new QLabel(caption, frame);
    label->setObjectName(labelName);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    row = new QHBoxLayout;
    row->setSpacing(2);
    column->addLayout(row);
    return frame;
}

} // namespace

TF_Preview::TF_Preview(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    resize(1024, 720);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    B_Sair = bigButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                       QStringLiteral("Fechar a janela"), ui::QtToolIcons::exit());
    B_Imprime = bigButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir o relatório"), ui::QtToolIcons::print());
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);

    QHBoxLayout *paging = nullptr;
    Panel2 = group(ToolBar1, QStringLiteral("Panel2"), Label2, QStringLiteral("Label2"),
                   QStringLiteral("Paginação"), paging);
    SpeedButton3 = smallButton(Panel2, QStringLiteral("SpeedButton3"),
                               QStringLiteral("Primeira página"), ui::QtToolIcons::firstPage());
    SpeedButton4 = smallButton(Panel2, QStringLiteral("SpeedButton4"),
                               QStringLiteral("Página anterior"), ui::QtToolIcons::priorPage());
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedSize(56, 25);
    SpeedButton5 = smallButton(Panel2, QStringLiteral("SpeedButton5"),
                               QStringLiteral("Próxima página"), ui::QtToolIcons::nextPage());
    SpeedButton6 = smallButton(Panel2, QStringLiteral("SpeedButton6"),
                               QStringLiteral("Última página"), ui::QtToolIcons::lastPage());
    paging->addWidget(SpeedButton3);
    paging->addWidget(SpeedButton4);
    paging->addWidget(NumEdit1);
    paging->addWidget(SpeedButton5);
    paging->addWidget(SpeedButton6);
    bar->addWidget(Panel2);

    QHBoxLayout *zoom = nullptr;
    Panel3 = group(ToolBar1, QStringLiteral("Panel3"), Label3, QStringLiteral("Label3"),
                   QStringLiteral("Zoom"), zoom);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->addItems(ZoomPreview::Itens());
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setMinimumWidth(AdrockComboBox1->sizeHint().width());
    zoom->addWidget(AdrockComboBox1);
    bar->addWidget(Panel3);
    bar->addStretch(1);
    layout->addWidget(ToolBar1);

    ppViewer1 = new report::QtViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomSetting(report::PageView::Zoom::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(6, 2, 6, 2);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    status->addWidget(L_Status, 1);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto entry = [this](const QString &name, const QString &caption, const QKeySequence &key) {
        QAction *a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Imprime1 = entry(QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                     QKeySequence(Qt::CTRL | Qt::Key_P));
    Irparapgina1 = entry(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                         QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 =
        entry(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Sair1 = entry(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));

    // The page box is first in the tab order: it takes the focus on show.
    setTabOrder(NumEdit1, AdrockComboBox1);

    connect(NumEdit1, &TNumEdit::OnEnter, this, &TF_Preview::NumEdit1Enter);
    connect(NumEdit1, &TNumEdit::OnExit, this, &TF_Preview::NumEdit1Exit);
    NumEdit1->OnKeyDown = [this](QKeyEvent *event) { return NumEdit1KeyDown(event); };
    connect(ppViewer1, &report::QtViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    connect(ppViewer1, &report::QtViewer::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    connect(AdrockComboBox1, &QComboBox::activated, this, &TF_Preview::AdrockComboBox1Change);
    connect(SpeedButton3, &QToolButton::clicked, this, &TF_Preview::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TF_Preview::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TF_Preview::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TF_Preview::SpeedButton6Click);
    connect(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    connect(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    connect(Imprime1, &QAction::triggered, this, &TF_Preview::Imprime1Click);
    connect(Irparapgina1, &QAction::triggered, this, &TF_Preview::Irparapgina1Click);
    connect(Zoom1, &QAction::triggered, this, &TF_Preview::Zoom1Click);
    connect(Sair1, &QAction::triggered, this, &TF_Preview::Sair1Click);
}

TF_Preview::~TF_Preview()
{
    // The children outlive this part of the form: nothing they signal while
    // being destroyed (the page box losing its focus) may reach it.
    NumEdit1->disconnect(this);
    NumEdit1->OnKeyDown = nullptr;
    ppViewer1->disconnect(this);
    AdrockComboBox1->disconnect(this);
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::bind(const report::Report *report)
{
    ppViewer1->setReport(report);
}

void TF_Preview::Execute(const report::Report &report)
{
    bind(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    ui::dialogs().showModal(*this);
    bind(nullptr);
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->popup(event->globalPos());
}

void TF_Preview::FormShow()
{
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->generate();
    Executed = true;
}

void TF_Preview::NumEdit1Exit()
{
    const int page = static_cast<int>(NumEdit1->Value());
    // A page the report does not have is refused: the box shows the page
    // that stays on screen.
    if (!ppViewer1->gotoPage(page))
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

bool TF_Preview::NumEdit1KeyDown(QKeyEvent *event)
{
    // The menu's shortcuts come before the edit's own keys (Ctrl+Z is not
    // an undo here).
    const QKeySequence pressed(event->keyCombination());
    for (QAction *a : PopupMenu1->actions()) {
        if (a->shortcut() == pressed) {
            a->trigger();
            return true;
        }
    }
    QScrollBar *v = ppViewer1->verticalScrollBar();
    QScrollBar *h = ppViewer1->horizontalScrollBar();
    const bool ctrlAlone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        NumEdit1->selectAll();
        return true;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            if (ppViewer1->absolutePageNo() > 1) {
                ppViewer1->priorPage();
                v->setValue(v->maximum());
            }
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        return true;
    case Qt::Key_PageDown:
        if (v->value() == v->maximum()) {
            if (ppViewer1->absolutePageNo() < ppViewer1->pageCount()) {
                ppViewer1->nextPage();
                v->setValue(0);
            }
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        return true;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        return true;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        return true;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return true;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return true;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        return true;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        return true;
    default:
        return false;
    }
}

void TF_Preview::ppViewer1PageChange()
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->statusText());
}

void TF_Preview::AdrockComboBox1Change()
{
    if (const auto opcao = ZoomPreview::DoItem(AdrockComboBox1->currentText())) {
        if (opcao->modo == report::PageView::Zoom::Percentage)
            ppViewer1->setZoomPercentage(opcao->percentual);
        else
            ppViewer1->setZoomSetting(opcao->modo);
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick()
{
    ppViewer1->print();
}

void TF_Preview::B_SairClick()
{
    close();
}

void TF_Preview::Imprime1Click()
{
    B_Imprime->click();
}

void TF_Preview::Irparapgina1Click()
{
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Zoom1Click()
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Sair1Click()
{
    B_Sair->click();
}
