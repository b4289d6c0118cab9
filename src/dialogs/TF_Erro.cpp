#include "TF_Erro.h"

#include "base/NomeConexao.h"
#include "dialogs/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/OperatorDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TF_Erro *F_Erro = nullptr;

namespace {

QPixmap iconPicture()
{
    QPixmap pm(53, 57);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(204, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 4, 49, 49));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(26.5, 15), QPointF(26.5, 34));
    p.drawPoint(QPointF(26.5, 43));
    return pm;
}

} // namespace

TF_Erro::TF_Erro(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setStyleSheet(QStringLiteral("border: 1px solid #1f3a93; background: transparent;"));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(60, 71, 53, 57);
    Image2->setPixmap(iconPicture());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("color: navy; background: white;"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    // Enter in the open menu triggers the active entry: make "Fechar" the one.
    PopupMenu1->setActiveAction(Fechar1);

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(Fechar1); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->setActiveAction(Fechar1);
        PopupMenu1->popup(Memo1->mapToGlobal(pos));
    });
}

void TF_Erro::Translate(QObject *, const QString &message)
{
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        MostraInconsistencias();
        return;
    }
    sMensagemTecnica = message;
    {
        db::Query q(kDataBase);
        q.setSql(QStringLiteral("select zavra.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        Memo1->setPlainText(q.fieldByName(QStringLiteral("mensagem")).asString());
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    ui::dialogs().showModal(*this);
}

void TF_Erro::MostraInconsistencias()
{
    db::Query store(kDataBase);
    store.setSql(QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                 + QStringLiteral("END;"));
    store.execSql();

    // Whatever happens to the report: release it, then clear what was
    // stored. A failure to clear is reported unless an error is already on
    // its way out.
    struct Liberacao {
        ~Liberacao() noexcept(false)
        {
            TF_ProcessarContabilizacaoInconsistencia *form = F_ProcessarContabilizacaoInconsistencia;
            F_ProcessarContabilizacaoInconsistencia = nullptr;
            delete form;
            db::Query clear(kDataBase);
            clear.setSql(QStringLiteral("BEGIN")
                         + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                         + QStringLiteral("  DELETE ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;")
                         + QStringLiteral("END;"));
            if (std::uncaught_exceptions() > 0) {
                try {
                    clear.execSql();
                } catch (...) {
                }
            } else {
                clear.execSql();
            }
        }
    } liberacao;

    F_ProcessarContabilizacaoInconsistencia = new TF_ProcessarContabilizacaoInconsistencia();
    TF_ProcessarContabilizacaoInconsistencia &form = *F_ProcessarContabilizacaoInconsistencia;
    form.Q_Inconsistencia.close();
    form.Q_Inconsistencia.open();
    form.atualizaGrade();
    if (!form.Q_Inconsistencia.isEmpty())
        ui::dialogs().showModal(form);
}

void TF_Erro::SpeedButton1Click(QObject *)
{
    done(QDialog::Accepted);
}

QString TF_Erro::informacoesTecnicas() const
{
    QStringList lines{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                      QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QGuiApplication::clipboard()->setText(informacoesTecnicas());
}
