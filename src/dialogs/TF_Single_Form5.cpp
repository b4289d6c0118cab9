#include "TF_Single_Form5.h"

#include "platform/ui/QtToolIcons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

bool bTelaCriada = false;
QString sTelaAtual;

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    // Resizable, unlike its base.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    B_Sair = adicionaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a tela"), ui::QtToolIcons::exit());
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);
    connect(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);
    connect(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);
    // Key preview: the form sees every key of its controls first.
    qApp->installEventFilter(this);
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

void TF_Single_Form5::FormCreate()
{
    // Lets the screen paint before a slow creation goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bTelaCriada = true;
}

void TF_Single_Form5::FormShow()
{
    sTelaAtual = objectName();
}

void TF_Single_Form5::FormDestroy()
{
    sTelaAtual.clear();
}

void TF_Single_Form5::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    FormShow();
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    B_Sair->click();
}

bool TF_Single_Form5::eventFilter(QObject *watched, QEvent *event)
{
    // Only the focused control's own key: a key it ignores travels on to
    // its parents and must not be handled twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        watched == QApplication::focusWidget()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this)
            return FormKeyPress(watched, static_cast<QKeyEvent *>(event));
    }
    return TF_Global_Form5::eventFilter(watched, event);
}

bool TF_Single_Form5::FormKeyPress(QObject *receiver, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (qobject_cast<QPlainTextEdit *>(receiver) || qobject_cast<QTextEdit *>(receiver))
        return false;
    if (auto *grid = qobject_cast<QAbstractItemView *>(receiver)) {
        // The grid's column moves on, wrapping to the first; the grid still
        // gets the key.
        const QModelIndex atual = grid->currentIndex();
        if (grid->model() && atual.isValid()) {
            const int colunas = grid->model()->columnCount(atual.parent());
            int proxima = atual.column();
            for (int i = 0; i < colunas; ++i) {
                proxima = (proxima + 1) % colunas;
                auto *tabela = qobject_cast<QTableView *>(grid);
                if (!tabela || !tabela->isColumnHidden(proxima))
                    break;
            }
            grid->setCurrentIndex(grid->model()->index(atual.row(), proxima, atual.parent()));
        }
        return false;
    }
    focusNextChild();
    return true;
}
