#include "TF_Global_Form5.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : QDialog(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fixed border: the window keeps the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette branco = Panel_ToolBar->palette();
    branco.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(branco);
    auto *barra = new QVBoxLayout(Panel_ToolBar);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setSpacing(0);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(2);
    barra->addWidget(Panel_TopToolBar);

    ToolBar1 = new QFrame(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setPalette(branco);
    m_botoes = new QHBoxLayout(ToolBar1);
    m_botoes->setContentsMargins(2, 2, 2, 2);
    m_botoes->setSpacing(0);
    Panel_Separator_1 = new QFrame(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(4);
    m_botoes->addWidget(Panel_Separator_1);
    m_botoes->addStretch(1);
    barra->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    barra->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    m_areaCliente = new QVBoxLayout;
    m_areaCliente->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(m_areaCliente, 1);
}

QToolButton *TF_Global_Form5::adicionaBotao(const QString &name, const QString &caption,
                                            const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // 70 wide by design; wider when the caption needs it.
    b->setFixedHeight(26);
    b->setMinimumWidth(std::max(70, b->sizeHint().width()));
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons line up after the spacer, in the order they are added.
    m_botoes->insertWidget(m_botoes->count() - 1, b);
    return b;
}

void TF_Global_Form5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_centralizada || parentWidget())
        return;
    m_centralizada = true;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
