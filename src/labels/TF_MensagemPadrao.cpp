#include "TF_MensagemPadrao.h"

#include "MensagemPadrao.h"

#include "platform/config/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>

TF_MensagemPadrao::TF_MensagemPadrao(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(710, 295);
    setModal(true);

    PlayerErro = new QSoundEffect(this);
    PlayerErro->setObjectName(QStringLiteral("PlayerErro"));

    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setFrameShape(QFrame::Panel);
    pnlMsg->setFrameShadow(QFrame::Sunken);
    pnlMsg->setLineWidth(3);
    pnlMsg->setGeometry(0, 0, 710, 295);

    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(12, 12, 682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setAttribute(Qt::WA_TranslucentBackground);
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setBold(true);
    fonte.setPixelSize(19);
    lblMsg->setFont(fonte);
    QPalette paleta = lblMsg->palette();
    paleta.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(paleta);

    auto botao = [this](const char *nome, const QString &texto, int x, int resultado) {
        auto *b = new QPushButton(texto, pnlMsg);
        b->setObjectName(QLatin1String(nome));
        b->setGeometry(x, 256, 137, 28);
        QFont f = b->font();
        f.setBold(true);
        f.setPixelSize(16);
        b->setFont(f);
        connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
        return b;
    };
    btnOk = botao("btnOk", QStringLiteral("Ok"), 287, QDialog::Accepted);
    btnSim = botao("btnSim", QStringLiteral("&Sim"), 144, QDialog::Accepted);
    btnNao = botao("btnNao", QStringLiteral("&Não"), 430, QDialog::Rejected);
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);

    arquivoSom = config::settings().value(QStringLiteral("alarm/sound_file"));
    bip = [] { QApplication::beep(); };

    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

TF_MensagemPadrao::~TF_MensagemPadrao() = default;

void TF_MensagemPadrao::Preparar(const QString &texto, int tamanhoFonte, bool disparaSom)
{
    QFont fonte = lblMsg->font();
    if (tamanhoFonte > 0)
        fonte.setPointSize(tamanhoFonte);
    lblMsg->setFont(fonte);
    lblMsg->setText(TextoMensagemPadrao(texto));
    DisparaSomErro = disparaSom;
    btnSim->hide();
    btnNao->hide();
    btnOk->show();
    btnOk->setFocus();
}

void TF_MensagemPadrao::TocarSomErro()
{
    try {
        const bool existe = !arquivoSom.isEmpty() && QFileInfo::exists(arquivoSom);
        if (existe) {
            // Keeps playing while the message waits for the operator.
            PlayerErro->setSource(QUrl::fromLocalFile(arquivoSom));
            PlayerErro->play();
        } else if (bip) {
            bip();
        }
    } catch (...) {
        // The alarm must never keep the message from showing.
    }
}

void TF_MensagemPadrao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (DisparaSomErro)
        TocarSomErro();
    repaint();
}
