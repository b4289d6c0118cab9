#include "TF_ProducaoAutomatizada.h"

#include "QtTabelaErros.h"

#include "console/QtDesenhoCelula.h"
#include "base/ExceptionGuard.h"
#include "platform/config/Settings.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/OperatorDialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

TF_ProducaoAutomatizada *F_ProducaoAutomatizada = nullptr;

namespace {

// The date editor's "empty" value: the zero date, shown blank.
const QDate kDataVazia(1899, 12, 30);

// A colour as the form's design writes it: 0x00BBGGRR.
QColor corDoDesenho(int cor)
{
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

void pintar(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QFrame *painel(const char *nome, QWidget *pai)
{
    auto *f = new QFrame(pai);
    f->setObjectName(QLatin1String(nome));
    return f;
}

QLabel *rotulo(const char *nome, const QString &texto, QWidget *pai, bool negrito = false)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The module's short date pattern (d, m, y) in Qt's notation.
QString formatoDataQt()
{
    QString formato = core::moduleFormat().shortDateFormat;
    formato.replace(QLatin1Char('m'), QLatin1Char('M'));
    return formato;
}

} // namespace

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(EtapasCaixa *etapas, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      NucleoConsole(etapas)
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowTitle(QStringLiteral("Produção Automática"));
    resize(1137, 568);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    montarTopo();
    raiz->addWidget(Panel1);
    auto *centro = new QHBoxLayout;
    centro->setContentsMargins(0, 0, 0, 0);
    centro->setSpacing(0);
    montarGrade();
    centro->addWidget(cxGrid1, 1);
    centro->addWidget(Panel2);
    raiz->addLayout(centro, 1);
    montarLegenda();
    cxGrid1DBTableView1->setItemDelegate(
        new QtDesenhoCelula(pnERROR_9999, pnERROR_0005, cxGrid1DBTableView1));
    raiz->addWidget(pnLegenda);
    raiz->addWidget(pnlLog);

    // F10 reaches the form whichever control has the focus.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName(QStringLiteral("atalhoF10"));
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this,
            [this] { runGuarded([this] { FormKeyDown(Qt::Key_F10); }); });

    mostrarEstado();
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada()
{
    encerrarTrabalhos();
    cxGrid1DBTableView1->setModel(nullptr);
    if (F_ProducaoAutomatizada == this)
        F_ProducaoAutomatizada = nullptr;
}

void TF_ProducaoAutomatizada::montarTopo()
{
    Panel1 = painel("Panel1", this);
    Panel1->setFixedHeight(114);
    auto *grade = new QGridLayout(Panel1);
    grade->setContentsMargins(8, 6, 8, 6);
    grade->setHorizontalSpacing(10);
    grade->setVerticalSpacing(2);

    Label1 = rotulo("Label1", QStringLiteral("Linha de Produção"), Panel1);
    DBLookupComboBox1 = new QComboBox(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(320);
    Label2 = rotulo("Label2", QStringLiteral("Data de Produção"), Panel1);
    cxDateEdit1 = new QDateEdit(Panel1);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(formatoDataQt());
    cxDateEdit1->setMinimumDate(kDataVazia);
    cxDateEdit1->setSpecialValueText(QStringLiteral(" "));
    cxDateEdit1->setDate(kDataVazia);
    cxDateEdit1->setMinimumWidth(130);
    cxDateEdit1->installEventFilter(this);
    cxDateEdit1->calendarWidget()->installEventFilter(this);
    Label3 = rotulo("Label3", QStringLiteral("Estação de Trabalho"), Panel1);
    edtestacao = new QLineEdit(Panel1);
    edtestacao->setObjectName(QStringLiteral("edtestacao"));
    edtestacao->setEnabled(false);
    edtestacao->setMinimumWidth(200);

    pnInicio = painel("pnInicio", Panel1);
    pnInicio->setFixedSize(185, 50);
    auto *caixaInicio = new QVBoxLayout(pnInicio);
    caixaInicio->setContentsMargins(0, 0, 0, 0);
    btnInicio = new QPushButton(QStringLiteral("Iniciar"), pnInicio);
    btnInicio->setObjectName(QStringLiteral("btnInicio"));
    btnInicio->setFlat(true);
    btnInicio->setAutoDefault(false);
    btnInicio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont fonteInicio = btnInicio->font();
    fonteInicio.setBold(true);
    fonteInicio.setPointSize(14);
    btnInicio->setFont(fonteInicio);
    QPalette paletaInicio = btnInicio->palette();
    paletaInicio.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
    paletaInicio.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    btnInicio->setPalette(paletaInicio);
    caixaInicio->addWidget(btnInicio);

    edtprogresso = new QLineEdit(QStringLiteral("Parado"), Panel1);
    edtprogresso->setObjectName(QStringLiteral("edtprogresso"));
    edtprogresso->setReadOnly(true);
    edtprogresso->setFixedHeight(32);
    QFont fonteStatus = edtprogresso->font();
    fonteStatus.setPixelSize(20);
    fonteStatus.setBold(true);
    edtprogresso->setFont(fonteStatus);

    grade->addWidget(Label1, 0, 0);
    grade->addWidget(DBLookupComboBox1, 1, 0);
    grade->addWidget(Label2, 0, 1);
    grade->addWidget(cxDateEdit1, 1, 1);
    grade->addWidget(Label3, 0, 2);
    grade->addWidget(edtestacao, 1, 2);
    grade->addWidget(pnInicio, 0, 4, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grade->addWidget(edtprogresso, 2, 0, 1, 5);
    grade->setColumnStretch(0, 2);
    grade->setColumnStretch(3, 1);
    grade->setRowMinimumHeight(2, 40);
    grade->setAlignment(edtprogresso, Qt::AlignBottom);

    // Test controls of the design, out of the operator's reach.
    Button1 = new QPushButton(QStringLiteral("Ping"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    SpinEdit1 = new QSpinBox(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    Button2 = new QPushButton(QStringLiteral("Button2"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(SpinEdit1),
                       static_cast<QWidget *>(Button2)})
        w->hide();
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int indice) {
        runGuarded([this, indice] {
            // The list is disabled while a line runs; should a change
            // still come, the running line stays chosen and shown.
            if (!selecionarLinha(indice)) {
                const QSignalBlocker bloqueio(DBLookupComboBox1);
                DBLookupComboBox1->setCurrentIndex(linhaEscolhida());
            }
        });
    });
    // Close-up of the list.
    connect(DBLookupComboBox1, &QComboBox::activated, this,
            [this] { runGuarded([this] { AtualizaBotaoInicio(); }); });
    DBLookupComboBox1->installEventFilter(this);
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, [this](QDate dia) {
        runGuarded([this, dia] {
            definirDataProducao(dia == kDataVazia ? std::nullopt : std::optional<QDate>(dia));
        });
    });
    connect(btnInicio, &QPushButton::clicked, this,
            [this] { runGuarded([this] { btnInicioClick(); }); });
    connect(edtprogresso, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { edtprogressoChange(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    edtprogressoChange();
}

void TF_ProducaoAutomatizada::montarGrade()
{
    cxGrid1 = painel("cxGrid1", this);
    auto *caixa = new QVBoxLayout(cxGrid1);
    caixa->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new QTableView(cxGrid1);
    QTableView *v = cxGrid1DBTableView1;
    v->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    caixa->addWidget(v);
    v->setModel(&DS_MainTable);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setWordWrap(true);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    v->horizontalHeader()->setStretchLastSection(true);
    v->horizontalHeader()->setSectionsMovable(false);
    v->setFont(QFont(QStringLiteral("Tahoma"), 10));
    QPalette p = v->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, Qt::white);
    p.setColor(QPalette::HighlightedText, Qt::black);
    v->setPalette(p);
    for (int c = 0; c < ModeloMainTable::kColunas; ++c)
        v->setColumnWidth(c, ModeloMainTable::colunas()[c].largura);
    connect(&DS_MainTable, &QAbstractItemModel::modelReset, this,
            &TF_ProducaoAutomatizada::ajustaLarguras);
    connect(&DS_MainTable, &QAbstractItemModel::layoutChanged, this,
            &TF_ProducaoAutomatizada::ajustaLarguras);
    connect(&DS_MainTable, &QAbstractItemModel::rowsInserted, this,
            &TF_ProducaoAutomatizada::ajustaLarguras);
    connect(&DS_MainTable, &QAbstractItemModel::dataChanged, this,
            &TF_ProducaoAutomatizada::ajustaLarguras);

    Panel2 = painel("Panel2", this);
    Panel2->setFixedWidth(42);
    auto *faixa = new QVBoxLayout(Panel2);
    faixa->setContentsMargins(3, 3, 3, 3);
    auto botao = [this, faixa](const char *nome, QStyle::StandardPixmap figura,
                               const QString &dica) {
        auto *b = new QToolButton(Panel2);
        b->setObjectName(QLatin1String(nome));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(figura));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(36, 36);
        b->setToolTip(dica);
        faixa->addWidget(b);
        return b;
    };
    btnatualizar =
        botao("btnatualizar", QStyle::SP_BrowserReload, QStringLiteral("Atualiza Informações"));
    btnTabelaErros = botao("btnTabelaErros", QStyle::SP_FileDialogDetailedView,
                           QStringLiteral("Tabela de Erros PLC/ERP"));
    faixa->addStretch(1);
    connect(btnatualizar, &QToolButton::clicked, this,
            [this] { runGuarded([this] { btnatualizarClick(); }); });
    connect(btnTabelaErros, &QToolButton::clicked, this,
            [this] { runGuarded([this] { btnTabelaErrosClick(); }); });
}

void TF_ProducaoAutomatizada::montarLegenda()
{
    pnLegenda = painel("pnLegenda", this);
    pnLegenda->setFixedHeight(26);
    auto *linha = new QHBoxLayout(pnLegenda);
    linha->setContentsMargins(8, 2, 8, 2);
    linha->setSpacing(6);
    lblTituloLegenda = rotulo("lblTituloLegenda", QStringLiteral("Legendas:"), pnLegenda, true);
    pnERROR_9999 = painel("pnERROR_9999", pnLegenda);
    pnERROR_9999->setFixedSize(12, 12);
    pintar(pnERROR_9999, corDoDesenho(7697919));
    lbERROR_9999 = rotulo("lbERROR_9999", QStringLiteral("Erros gerais"), pnLegenda);
    pnERROR_0005 = painel("pnERROR_0005", pnLegenda);
    pnERROR_0005->setFixedSize(12, 12);
    pintar(pnERROR_0005, corDoDesenho(8454143));
    lbERROR_0005 = rotulo("lbERROR_0005", QStringLiteral("Caixa já utilizada"), pnLegenda);
    lblTituloAtalho = rotulo("lblTituloAtalho", QStringLiteral("F10"), pnLegenda, true);
    Label4 = rotulo("Label4", QStringLiteral("- Parar Automação Asuan"), pnLegenda);
    cbReiniciaThread =
        new QCheckBox(QStringLiteral("Reiniciar Processo Automaticamente"), pnLegenda);
    cbReiniciaThread->setObjectName(QStringLiteral("cbReiniciaThread"));
    cbReiniciaThread->setChecked(false);
    cbReiniciaThread->hide();
    cbMonitorar = new QCheckBox(QStringLiteral("Monitorar"), pnLegenda);
    cbMonitorar->setObjectName(QStringLiteral("cbMonitorar"));
    cbMonitorar->hide();

    linha->addWidget(lblTituloLegenda);
    linha->addWidget(pnERROR_9999);
    linha->addWidget(lbERROR_9999);
    linha->addSpacing(12);
    linha->addWidget(pnERROR_0005);
    linha->addWidget(lbERROR_0005);
    linha->addSpacing(24);
    linha->addWidget(lblTituloAtalho);
    linha->addWidget(Label4);
    linha->addStretch(1);
    linha->addWidget(cbReiniciaThread);
    linha->addWidget(cbMonitorar);

    pnlLog = painel("pnlLog", this);
    pnlLog->setFixedHeight(83);
    auto *log = new QVBoxLayout(pnlLog);
    log->setContentsMargins(0, 0, 0, 0);
    mmMonitorar = new QPlainTextEdit(pnlLog);
    mmMonitorar->setObjectName(QStringLiteral("mmMonitorar"));
    mmMonitorar->setReadOnly(true);
    mmMonitorar->hide();
    log->addWidget(mmMonitorar);

    connect(cbReiniciaThread, &QCheckBox::toggled, this, [this](bool marcado) {
        runGuarded([this, marcado] { definirReiniciaAutomaticamente(marcado); });
    });
    connect(cbMonitorar, &QCheckBox::clicked, this,
            [this] { runGuarded([this] { cbMonitorarClick(); }); });
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system's own show events (a restore from the task bar)
    // are not the form being shown.
    if (event->spontaneous())
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
    runGuarded([this] { FormShow(); });
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent *event)
{
    // While the line runs the window has no close box: the window system's
    // own close requests are refused as well.
    if (event->spontaneous() && !podeFechar()) {
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the console, as it would a plain dialog.
    if (event->key() == Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TF_ProducaoAutomatizada::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxDateEdit1 && event->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(event);
        if (tecla->key() == Qt::Key_Delete) {
            // Delete empties the date.
            cxDateEdit1->setDate(kDataVazia);
            return true;
        }
        // An empty date has no sections to type into: typing starts from
        // today's date, with the first section of the format selected.
        if (cxDateEdit1->date() == kDataVazia && tecla->text().size() == 1 &&
            tecla->text().at(0).isDigit()) {
            cxDateEdit1->setDate(QDate::currentDate());
            cxDateEdit1->setSelectedSection(cxDateEdit1->sectionAt(0));
        }
    }
    // The calendar of an empty date opens on today's month, not on the
    // empty date's.
    if (event->type() == QEvent::Show) {
        auto *calendario = qobject_cast<QCalendarWidget *>(watched);
        if (calendario && cxDateEdit1->date() == kDataVazia) {
            const QDate hoje = QDate::currentDate();
            calendario->setCurrentPage(hoje.year(), hoje.month());
        }
    }
    if (watched == DBLookupComboBox1 && event->type() == QEvent::FocusOut)
        runGuarded([this] { AtualizaBotaoInicio(); });
    return QDialog::eventFilter(watched, event);
}

void TF_ProducaoAutomatizada::ajustaLarguras()
{
    // Ids, box numbers, times and weights are read whole or not at all:
    // their columns widen to what the rows shown need, never below the
    // design's width. The description keeps its width and wraps; the message
    // takes what is left and grows in height.
    static const QStringList inteiras = {
        QStringLiteral("data_criacao"), QStringLiteral("id_pre_etiqueta"),
        QStringLiteral("peso"),         QStringLiteral("tara"),
        QStringLiteral("peso_liquido"), QStringLiteral("qtd_pecas"),
        QStringLiteral("op"),           QStringLiteral("numero_caixa")};
    QAbstractItemView *v = cxGrid1DBTableView1;
    QHeaderView *cabecalho = cxGrid1DBTableView1->horizontalHeader();
    for (int c = 0; c < ModeloMainTable::kColunas; ++c) {
        const ModeloMainTable::Coluna &coluna = ModeloMainTable::colunas()[c];
        if (!inteiras.contains(QLatin1String(coluna.campo)))
            continue;
        const int largura =
            std::max({coluna.largura, v->sizeHintForColumn(c), cabecalho->sectionSizeHint(c)});
        if (cabecalho->sectionSize(c) != largura)
            cabecalho->resizeSection(c, largura);
    }
}

void TF_ProducaoAutomatizada::mostrarStatus(const QString &texto)
{
    edtprogresso->setText(texto);
}

void TF_ProducaoAutomatizada::mostrarLinhas()
{
    const QSignalBlocker bloqueio(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    for (const LinhaDaLista &l : linhas())
        DBLookupComboBox1->addItem(l.descricao, l.id);
    DBLookupComboBox1->setCurrentIndex(-1);
}

void TF_ProducaoAutomatizada::mostrarEstado()
{
    btnInicio->setText(legendaInicio());
    pintar(pnInicio, corInicio());
    pnInicio->setEnabled(inicioHabilitado());
    DBLookupComboBox1->setEnabled(selecaoHabilitada());
    cxDateEdit1->setEnabled(selecaoHabilitada());
    if (DBLookupComboBox1->currentIndex() != linhaEscolhida()) {
        const QSignalBlocker bloqueio(DBLookupComboBox1);
        DBLookupComboBox1->setCurrentIndex(linhaEscolhida());
    }
    const QDate dia = dataProducao().value_or(kDataVazia);
    if (cxDateEdit1->date() != dia) {
        const QSignalBlocker bloqueio(cxDateEdit1);
        cxDateEdit1->setDate(dia);
    }
    if (edtestacao->text() != estacao())
        edtestacao->setText(estacao());
    if (!titulo().isEmpty())
        setWindowTitle(titulo());
    aplicarBordas(podeFechar());
}

void TF_ProducaoAutomatizada::aplicarBordas(bool fechar)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowSystemMenuHint, fechar);
    flags.setFlag(Qt::WindowCloseButtonHint, fechar);
    if (flags == windowFlags())
        return;
    // setWindowFlags would hide the window (and end a modal run); the
    // native window takes the new decorations as it is.
    overrideWindowFlags(flags);
    if (QWindow *janela = windowHandle())
        janela->setFlags(flags);
}

void TF_ProducaoAutomatizada::edtprogressoChange()
{
    QPalette p = edtprogresso->palette();
    p.setColor(QPalette::Text,
               edtprogresso->text() == QLatin1String("Parado") ? Qt::red : Qt::black);
    edtprogresso->setPalette(p);
}

void TF_ProducaoAutomatizada::cbMonitorarClick()
{
    if (cbMonitorar->isChecked()) {
        mmMonitorar->clear();
        mmMonitorar->show();
    } else {
        mmMonitorar->hide();
    }
}

void TF_ProducaoAutomatizada::btnTabelaErrosClick()
{
    ExibeTabelaErros(this);
}

void TF_ProducaoAutomatizada::Button2Click()
{
    const config::Settings &s = config::settings();
    const QString endereco =
        s.value(QStringLiteral("console/probe_host"), QStringLiteral("127.0.0.1"));
    const int porta = s.value(QStringLiteral("console/probe_port"), QStringLiteral("9095")).toInt();
    ui::dialogs().ask(
        {ui::Icon::Information,
         windowTitle(),
         PortIsOpen(porta, endereco) ? QStringLiteral("OPEN") : QStringLiteral("NOT OPEN"),
         {ui::Answer::Ok}});
}
