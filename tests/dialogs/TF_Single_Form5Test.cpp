#include "dialogs/TF_Single_Form5.h"

#include "platform/ui/OperatorDialogs.h"

#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A screen of the family: two edits, a grid and a memo.
class Tela : public TF_Single_Form5 {
public:
    Tela()
    {
        setObjectName(QStringLiteral("F_Tela"));
        primeiro = new QLineEdit(this);
        segundo = new QLineEdit(this);
        grade = new QTableView(this);
        modelo.setRowCount(2);
        modelo.setColumnCount(3);
        grade->setModel(&modelo);
        memo = new QPlainTextEdit(this);
        areaCliente()->addWidget(primeiro);
        areaCliente()->addWidget(segundo);
        areaCliente()->addWidget(grade);
        areaCliente()->addWidget(memo);
    }
    QLineEdit *primeiro;
    QLineEdit *segundo;
    QTableView *grade;
    QPlainTextEdit *memo;
    QStandardItemModel modelo;
};

void enter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
}

bool ativa(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return QApplication::activeWindow() == window;
}

TEST(TF_Single_Form5Test, EnterMovesOnExceptInMemosAndWalksTheGridsColumns)
{
    Tela tela;
    ASSERT_TRUE(ativa(&tela));
    EXPECT_TRUE(bTelaCriada);
    EXPECT_EQ(sTelaAtual, QStringLiteral("F_Tela"));
    EXPECT_EQ(tela.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(tela.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));

    tela.primeiro->setFocus();
    QApplication::processEvents();
    enter(tela.primeiro);
    EXPECT_TRUE(tela.segundo->hasFocus()) << "Enter in an edit: the next field";

    tela.grade->setFocus();
    tela.grade->setCurrentIndex(tela.modelo.index(1, 1));
    QApplication::processEvents();
    enter(tela.grade);
    EXPECT_EQ(tela.grade->currentIndex().column(), 2);
    enter(tela.grade);
    EXPECT_EQ(tela.grade->currentIndex().column(), 0) << "after the last column, the first";
    EXPECT_EQ(tela.grade->currentIndex().row(), 1);
    EXPECT_TRUE(tela.grade->hasFocus()) << "the grid keeps the focus";

    tela.memo->setFocus();
    QApplication::processEvents();
    enter(tela.memo);
    EXPECT_TRUE(tela.memo->hasFocus());
    EXPECT_EQ(tela.memo->toPlainText(), QStringLiteral("\n")) << "Enter is the memo's own";

    tela.Sair1->trigger();
    EXPECT_FALSE(tela.isVisible()) << "Esc closes through the Sair button";
}

TEST(TF_Single_Form5Test, DestroyingTheScreenForgetsItsName)
{
    {
        Tela tela;
        tela.show();
        EXPECT_EQ(sTelaAtual, QStringLiteral("F_Tela"));
    }
    EXPECT_TRUE(sTelaAtual.isEmpty());
}

} // namespace
