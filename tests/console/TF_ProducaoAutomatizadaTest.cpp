// The production console on screen (offscreen), driven through its widgets.

#include "ConsoleFixture.h"

#include "console/TF_ProducaoAutomatizada.h"
#include "platform/config/Settings.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

namespace {

using plantdb::test::testNow;

class TF_ProducaoAutomatizadaTest : public ConsoleFixture {
protected:
    void TearDown() override
    {
        form.reset();
        ConsoleFixture::TearDown();
    }

    void abrirConsole(EtapasCaixa *comEtapas)
    {
        form = std::make_unique<TF_ProducaoAutomatizada>(comEtapas);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void abrirConsole() { abrirConsole(&etapas); }

    template <typename T> T *w(const char *nome)
    {
        T *widget = form->findChild<T *>(QLatin1String(nome));
        EXPECT_NE(widget, nullptr) << nome;
        return widget;
    }

    void escolherLinha(double id)
    {
        auto *combo = w<QComboBox>("DBLookupComboBox1");
        const int i = combo->findData(id);
        ASSERT_GE(i, 0) << "line " << id;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    QString status() { return w<QLineEdit>("edtprogresso")->text(); }
    QString botao() { return w<QPushButton>("btnInicio")->text(); }
    QColor corInicio() { return w<QFrame>("pnInicio")->palette().color(QPalette::Window); }
    bool podeFechar() { return form->windowFlags().testFlag(Qt::WindowCloseButtonHint); }

    void clicar(const char *nome) { QTest::mouseClick(w<QAbstractButton>(nome), Qt::LeftButton); }
    void f10() { QTest::keyClick(w<QTableView>("cxGrid1DBTableView1"), Qt::Key_F10); }

    // Starts line 4 and waits for its worker to wait for a box.
    void iniciarLinhaLeitor()
    {
        escolherLinha(kLinhaLeitor);
        clicar("btnInicio");
        ASSERT_EQ(botao(), QStringLiteral("Parar"));
        ASSERT_TRUE(esperar([this] {
            return status() == QStringLiteral("ERP Disponível - Aguardando...");
        })) << status().toStdString();
    }

    void esperarParado()
    {
        // The worker object may be gone a moment before the console has
        // handled its end; until then the line may not change.
        ASSERT_TRUE(esperar([this] {
            return !form->ThreadLeitura && form->trabalhosAtivos() == 0 &&
                   botao() == QStringLiteral("Iniciar");
        }));
    }

    std::unique_ptr<TF_ProducaoAutomatizada> form;
};

TEST_F(TF_ProducaoAutomatizadaTest, OpensWithTheComponentsOfItsDesign)
{
    abrirConsole();
    const struct {
        const char *nome;
        const char *texto;
    } textos[] = {
        {"Label1", "Linha de Produção"},
        {"Label2", "Data de Produção"},
        {"Label3", "Estação de Trabalho"},
        {"btnInicio", "Iniciar"},
        {"edtestacao", "DEMO"},
        {"edtprogresso", "Aguardando iniciar o processo..."},
        {"lblTituloLegenda", "Legendas:"},
        {"lbERROR_9999", "Erros gerais"},
        {"lbERROR_0005", "Caixa já utilizada"},
        {"lblTituloAtalho", "F10"},
        {"Label4", "- Parar Automação Asuan"},
        {"cbReiniciaThread", "Reiniciar Processo Automaticamente"},
        {"cbMonitorar", "Monitorar"},
        {"Button1", "Ping"},
    };
    for (const auto &t : textos) {
        QWidget *widget = w<QWidget>(t.nome);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(t.texto)) << t.nome;
    }
    for (const char *negrito : {"lblTituloLegenda", "lblTituloAtalho", "btnInicio"})
        EXPECT_TRUE(w<QWidget>(negrito)->font().bold()) << negrito;
    for (const char *oculto :
         {"cbReiniciaThread", "cbMonitorar", "mmMonitorar", "Button1", "SpinEdit1", "Button2"})
        EXPECT_TRUE(w<QWidget>(oculto)->isHidden()) << oculto;
    EXPECT_FALSE(w<QCheckBox>("cbReiniciaThread")->isChecked());

    EXPECT_EQ(w<QFrame>("Panel1")->height(), 114);
    EXPECT_EQ(w<QFrame>("pnlLog")->height(), 83);
    EXPECT_EQ(w<QLineEdit>("edtprogresso")->height(), 32);
    EXPECT_TRUE(w<QLineEdit>("edtprogresso")->isReadOnly());
    EXPECT_FALSE(w<QLineEdit>("edtestacao")->isEnabled());
    EXPECT_EQ(w<QFrame>("pnERROR_9999")->size(), QSize(12, 12));
    EXPECT_EQ(w<QFrame>("pnERROR_0005")->size(), QSize(12, 12));
    EXPECT_EQ(w<QFrame>("pnERROR_9999")->palette().color(QPalette::Window), QColor(255, 117, 117));
    EXPECT_EQ(w<QFrame>("pnERROR_0005")->palette().color(QPalette::Window), QColor(255, 255, 128));
    EXPECT_EQ(w<QToolButton>("btnatualizar")->toolTip(), QStringLiteral("Atualiza Informações"));
    EXPECT_EQ(w<QToolButton>("btnTabelaErros")->toolTip(),
              QStringLiteral("Tabela de Erros PLC/ERP"));
    EXPECT_FALSE(w<QToolButton>("btnatualizar")->icon().isNull());

    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(podeFechar());
    EXPECT_EQ(w<QDateEdit>("cxDateEdit1")->date(), QDate(2024, 3, 15));
    EXPECT_EQ(w<QDateEdit>("cxDateEdit1")->text(), QStringLiteral("15/03/2024"));
    auto *combo = w<QComboBox>("DBLookupComboBox1");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->count(), 5);
    // Nothing chosen yet: grey, and neither click nor F10 starts the line.
    EXPECT_EQ(corInicio(), QColor(160, 160, 164));
    EXPECT_FALSE(w<QFrame>("pnInicio")->isEnabled());
    f10();
    EXPECT_EQ(etapas.conexoes, 0);
    EXPECT_FALSE(form->TimerThread.isActive());
    EXPECT_EQ(form->TimerThread.interval(), 1500000);
    EXPECT_EQ(form->codControleConexao, 10);

    auto *grade = w<QTableView>("cxGrid1DBTableView1");
    EXPECT_EQ(grade->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grade->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grade->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(grade->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(grade->model()->objectName(), QStringLiteral("DS_MainTable"));
    for (int c = 0; c + 1 < ModeloMainTable::kColunas; ++c)
        EXPECT_EQ(grade->columnWidth(c), ModeloMainTable::colunas()[c].largura) << c;
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, CaptionFollowsTheSupplierOfTheFirstLine)
{
    execute({QStringLiteral("update ZAVRA_PCP.linha_producao set descricao = 'A LINHA ASUAN'"),
             QStringLiteral(" where id_linha_producao = 3")});
    abrirConsole();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Produção Automática - Asuan"));
}

TEST_F(TF_ProducaoAutomatizadaTest, StartAndStopWithTheButtonAndF10)
{
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    EXPECT_EQ(corInicio(), QColor(0, 128, 0));
    EXPECT_TRUE(w<QFrame>("pnInicio")->isEnabled());

    clicar("btnInicio");
    EXPECT_EQ(botao(), QStringLiteral("Parar"));
    EXPECT_EQ(corInicio(), QColor(204, 0, 0));
    EXPECT_EQ(status(), QStringLiteral("Aguardando a pesagem..."));
    EXPECT_FALSE(w<QComboBox>("DBLookupComboBox1")->isEnabled());
    EXPECT_FALSE(w<QDateEdit>("cxDateEdit1")->isEnabled());
    EXPECT_FALSE(podeFechar());
    EXPECT_TRUE(form->TimerThread.isActive());
    ASSERT_TRUE(form->ThreadLeitura);
    EXPECT_TRUE(form->ThreadLeitura->isRunning());
    EXPECT_EQ(etapas.conexoes, 1);
    ASSERT_TRUE(
        esperar([this] { return status() == QStringLiteral("ERP Disponível - Aguardando..."); }));

    // A box: recorded, and the grid refreshed by the worker.
    etapas.entregar(*form, caixa(12345, 4001));
    auto *grade = w<QTableView>("cxGrid1DBTableView1");
    ASSERT_TRUE(esperar([&] { return grade->model()->rowCount() == 1; }));
    EXPECT_EQ(etapas.caixasGravadas, 1);
    EXPECT_EQ(grade->model()->index(0, 10).data().toString(),
              QStringLiteral("Gerado Lote Entrada"));

    f10();
    EXPECT_EQ(botao(), QStringLiteral("Iniciar"));
    EXPECT_EQ(corInicio(), QColor(0, 128, 0));
    EXPECT_EQ(status(), QStringLiteral("Parado"));
    EXPECT_EQ(w<QLineEdit>("edtprogresso")->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(w<QComboBox>("DBLookupComboBox1")->isEnabled());
    EXPECT_TRUE(w<QDateEdit>("cxDateEdit1")->isEnabled());
    EXPECT_TRUE(podeFechar());
    EXPECT_FALSE(form->TimerThread.isActive());
    esperarParado();
    // Closed once, by the worker on its way out, never under it by the stop.
    EXPECT_EQ(etapas.desconexoes, 1);
    EXPECT_EQ(status(), QStringLiteral("Parado"));

    // F10 starts it again, with a new worker.
    f10();
    EXPECT_EQ(botao(), QStringLiteral("Parar"));
    EXPECT_EQ(etapas.conexoes, 2);
    ASSERT_TRUE(
        esperar([this] { return status() == QStringLiteral("ERP Disponível - Aguardando..."); }));
    EXPECT_EQ(w<QLineEdit>("edtprogresso")->palette().color(QPalette::Text), QColor(Qt::black));
    clicar("btnInicio");
    esperarParado();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, TheLineCannotChangeUnderItsRunningWorker)
{
    // The worker reads the console's statements of its line while it runs:
    // a change of line, should one reach the console, is refused and the
    // running line stays chosen, shown and in the statements.
    abrirConsole();
    iniciarLinhaLeitor();
    auto *combo = w<QComboBox>("DBLookupComboBox1");
    const int indiceLeitor = combo->currentIndex();
    const int outra = combo->findData(double(kLinhaTorfresma));
    ASSERT_GE(outra, 0);
    combo->setCurrentIndex(outra);
    EXPECT_EQ(combo->currentIndex(), indiceLeitor);
    EXPECT_EQ(form->linhaEscolhida(), indiceLeitor);
    EXPECT_EQ(form->linhaAtual(QStringLiteral("id_linha_producao")).toDouble(), kLinhaLeitor);
    EXPECT_FALSE(form->selecionarLinhaPorId(kLinhaTorfresma));
    EXPECT_EQ(form->consulta(ConsoleLinha::Consulta::Q_Processo)
                  .paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
                  .value()
                  .toDouble(),
              kLinhaLeitor);

    // Once the line has stopped and its worker ended, the line may change.
    clicar("btnInicio");
    esperarParado();
    combo->setCurrentIndex(outra);
    EXPECT_EQ(form->linhaEscolhida(), outra);
    EXPECT_EQ(form->linhaAtual(QStringLiteral("id_linha_producao")).toDouble(), kLinhaTorfresma);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, StartNeedsLineDateAndStation)
{
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    ASSERT_TRUE(w<QFrame>("pnInicio")->isEnabled());

    // Delete empties the date: grey, and F10 does nothing.
    auto *data = w<QDateEdit>("cxDateEdit1");
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Delete);
    EXPECT_EQ(data->text().trimmed(), QString());
    EXPECT_EQ(form->dataProducao(), std::nullopt);
    EXPECT_EQ(corInicio(), QColor(160, 160, 164));
    EXPECT_FALSE(w<QFrame>("pnInicio")->isEnabled());
    f10();
    EXPECT_EQ(etapas.conexoes, 0);

    data->setDate(QDate(2024, 3, 14));
    EXPECT_EQ(corInicio(), QColor(0, 128, 0));
    EXPECT_TRUE(w<QFrame>("pnInicio")->isEnabled());
    EXPECT_EQ(form->dataProducao(), QDate(2024, 3, 14));

    // A workstation without a name.
    form.reset();
    setEnvironmentForTests([] { return std::optional<QString>(); }, [] { return QString(); });
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    EXPECT_EQ(w<QLineEdit>("edtestacao")->text(), QString());
    EXPECT_FALSE(w<QFrame>("pnInicio")->isEnabled());
}

TEST_F(TF_ProducaoAutomatizadaTest, TodasShowsTheRecordsOfEveryLine)
{
    registrar(1, num(1), {}, QStringLiteral("linha 1"));
    registrar(2, num(kLinhaLeitor), {}, QStringLiteral("linha 4"));
    registrar(3, {}, {}, QStringLiteral("sem linha"));
    abrirConsole();
    auto *combo = w<QComboBox>("DBLookupComboBox1");
    const int todas = combo->findText(QStringLiteral("TODAS"));
    ASSERT_GE(todas, 0);
    EXPECT_EQ(combo->itemData(todas).toDouble(), 0.0);

    escolherLinha(0);
    EXPECT_EQ(form->linhaAtual(QStringLiteral("id_linha_producao")).toDouble(), 0.0);
    EXPECT_EQ(form->linhaAtual(QStringLiteral("timeout_pesagem")).toDouble(), 7000.0);
    EXPECT_TRUE(w<QFrame>("pnInicio")->isEnabled());
    EXPECT_EQ(corInicio(), QColor(0, 128, 0));
    clicar("btnatualizar");
    auto *grade = w<QTableView>("cxGrid1DBTableView1");
    EXPECT_EQ(grade->model()->rowCount(), 3);

    escolherLinha(kLinhaLeitor);
    clicar("btnatualizar");
    ASSERT_EQ(grade->model()->rowCount(), 1);
    EXPECT_EQ(grade->model()->index(0, 10).data().toString(), QStringLiteral("linha 4"));
    // The line's process steps follow the choice.
    EXPECT_TRUE(form->Q_Processo.active());
    EXPECT_EQ(form->Q_Processo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).value().toDouble(),
              4.0);
}

TEST_F(TF_ProducaoAutomatizadaTest, AWorkerThatFailsStopsTheLineWithoutTheRestartBox)
{
    abrirConsole();
    iniciarLinhaLeitor();
    etapas.falharNoProduto = true;
    etapas.entregar(*form, caixa(12345, 4001));
    esperarParado();
    EXPECT_EQ(status(), QStringLiteral("Parado"));
    EXPECT_TRUE(form->vErroThread);
    EXPECT_FALSE(form->vReiniciaThread);
    EXPECT_FALSE(form->TimerThread.isActive());
    EXPECT_TRUE(podeFechar());
    EXPECT_EQ(eventos(), 1); // the failure's row
    // The worker's failure is recorded, not shown in the error dialog.
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, AWorkerThatFailsIsReplacedWithTheRestartBox)
{
    abrirConsole();
    w<QCheckBox>("cbReiniciaThread")->setChecked(true);
    iniciarLinhaLeitor();
    const QPointer<TThreadLeitura> primeiro = form->ThreadLeitura;
    etapas.falharNoProduto = true;
    etapas.entregar(*form, caixa(12345, 4001));
    ASSERT_TRUE(esperar([&] { return form->ThreadLeitura && form->ThreadLeitura != primeiro; }))
        << erros.join(QLatin1Char('\n')).toStdString() << " " << status().toStdString();
    EXPECT_EQ(botao(), QStringLiteral("Parar"));
    EXPECT_TRUE(form->ThreadLeitura->isRunning());
    EXPECT_TRUE(form->TimerThread.isActive());
    EXPECT_EQ(etapas.conexoes, 2);

    // The new worker carries on with the next box.
    etapas.falharNoProduto = false;
    etapas.entregar(*form, caixa(12345, 4002));
    ASSERT_TRUE(esperar([&] { return etapas.caixasGravadas == 1; }));
    clicar("btnInicio");
    esperarParado();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, TheTimerReplacesTheWorkerAndTheLineKeepsRunning)
{
    abrirConsole();
    iniciarLinhaLeitor();
    const QPointer<TThreadLeitura> antigo = form->ThreadLeitura;
    form->TimerThreadTimer();
    ASSERT_TRUE(form->ThreadLeitura);
    EXPECT_NE(form->ThreadLeitura, antigo);
    EXPECT_EQ(botao(), QStringLiteral("Parar"));
    EXPECT_TRUE(form->TimerThread.isActive());

    // The old worker ends on its own; the console stays running.
    ASSERT_TRUE(!antigo || antigo->wait(5000));
    ASSERT_TRUE(esperar([&] { return !antigo; }));
    EXPECT_EQ(botao(), QStringLiteral("Parar"));
    EXPECT_TRUE(form->ThreadLeitura && form->ThreadLeitura->isRunning());
    etapas.entregar(*form, caixa(12345, 4001));
    ASSERT_TRUE(esperar([&] { return etapas.caixasGravadas == 1; }));
    clicar("btnInicio");
    esperarParado();
}

TEST_F(TF_ProducaoAutomatizadaTest, ManyStopsStartsAndTimerRestartsInARowKeepTheLineWhole)
{
    abrirConsole();
    iniciarLinhaLeitor();
    int entregues = 0;
    QList<QPointer<TThreadLeitura>> trabalhos{form->ThreadLeitura};
    for (int ciclo = 0; ciclo < 60; ++ciclo) {
        SCOPED_TRACE(ciclo);
        switch (ciclo % 4) {
        case 0:
        case 1:
            // The timer's restart, the old worker still ending while the
            // new one starts.
            form->TimerThreadTimer();
            break;
        case 2:
            // A box right after a restart, taken by whichever worker runs.
            form->TimerThreadTimer();
            etapas.entregar(*form, caixa(12345, 4001 + entregues % 20, 10, 21000 + entregues));
            ++entregues;
            ASSERT_TRUE(esperar([&] { return etapas.caixasGravadas == entregues; }));
            break;
        case 3:
            // "Parar" and "Iniciar" at once.
            clicar("btnInicio");
            clicar("btnInicio");
            break;
        }
        ASSERT_EQ(botao(), QStringLiteral("Parar"));
        ASSERT_TRUE(form->ThreadLeitura);
        trabalhos.append(form->ThreadLeitura);
    }
    // Every replaced worker ends and goes; the last one runs on.
    ASSERT_TRUE(esperar(
        [&] {
            return std::count_if(trabalhos.begin(), trabalhos.end(),
                                 [](const QPointer<TThreadLeitura> &t) { return !t.isNull(); }) ==
                   1;
        },
        20000));
    EXPECT_TRUE(form->ThreadLeitura && form->ThreadLeitura->isRunning());
    etapas.entregar(*form, caixa(12345, 4020, 10, 30000));
    ASSERT_TRUE(esperar([&] { return etapas.caixasGravadas == entregues + 1; }));
    clicar("btnInicio");
    esperarParado();
    EXPECT_EQ(etapas.conexoes, etapas.desconexoes);
    // Nothing failed on the way: no error rows, nothing in the error dialog.
    EXPECT_EQ(eventos(), entregues + 1);
    EXPECT_FALSE(form->vErroThread);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, AnErrorWhileTheConsoleOpensLeavesTheStartPanelGrey)
{
    // The console's first statement fails: nothing is ready to start.
    engine->execNative(QStringLiteral("PRAGMA foreign_keys = OFF"));
    engine->execNative(QStringLiteral("DROP TABLE \"ZAVRA_PCP.LINHA_PRODUCAO\""));
    abrirConsole();
    EXPECT_FALSE(erros.isEmpty());
    EXPECT_FALSE(w<QFrame>("pnInicio")->isEnabled());
    EXPECT_EQ(corInicio(), QColor(160, 160, 164));
}

TEST_F(TF_ProducaoAutomatizadaTest, AnEmptiedDateTakesADateTypedDayFirstAndItsCalendarOpensOnToday)
{
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    auto *data = w<QDateEdit>("cxDateEdit1");
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Delete);
    ASSERT_EQ(botao(), QStringLiteral("Iniciar"));
    EXPECT_FALSE(w<QFrame>("pnInicio")->isEnabled()) << "no date, no start";

    // The calendar of the empty date shows this month, not December 1899.
    // Its drop-down arrow sits at the right end.
    QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 6, data->height() / 2));
    QCalendarWidget *calendario = data->calendarWidget();
    ASSERT_TRUE(esperar([&] { return calendario->isVisible(); }));
    EXPECT_EQ(calendario->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(calendario->monthShown(), QDate::currentDate().month());
    QTest::keyClick(calendario, Qt::Key_Escape);
    ASSERT_TRUE(esperar([&] { return !calendario->isVisible(); }));
    EXPECT_EQ(data->date(), QDate(1899, 12, 30)) << "looking changed nothing";

    // Typed day first, as the format shows it.
    data->setFocus();
    QTest::keyClicks(data, QStringLiteral("15032024"));
    EXPECT_EQ(data->date(), QDate(2024, 3, 15));
    EXPECT_TRUE(w<QFrame>("pnInicio")->isEnabled());
}

TEST_F(TF_ProducaoAutomatizadaTest, AWorkerThatCannotBeBuiltLeavesTheConsoleStopped)
{
    const struct {
        EtapasRoteiro::Falha falha;
        bool semEtapas;
        QString erro; // what reaches the error dialog
    } casos[] = {
        {EtapasRoteiro::Falha::Erro, false, QStringLiteral("Porta COM9 indisponível")},
        {EtapasRoteiro::Falha::Silenciosa, false, QString()},
        {EtapasRoteiro::Falha::Nenhuma, true,
         QStringLiteral("As etapas de caixa da linha não estão disponíveis.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.erro.toStdString());
        erros.clear();
        etapas.falhaAoConectar = c.falha;
        abrirConsole(c.semEtapas ? nullptr : &etapas);
        escolherLinha(kLinhaLeitor);
        clicar("btnInicio");
        EXPECT_EQ(erros, c.erro.isEmpty() ? QStringList() : QStringList{c.erro});
        EXPECT_EQ(botao(), QStringLiteral("Iniciar"));
        EXPECT_EQ(corInicio(), QColor(0, 128, 0));
        EXPECT_FALSE(form->ThreadLeitura);
        EXPECT_FALSE(form->TimerThread.isActive());
        EXPECT_TRUE(w<QComboBox>("DBLookupComboBox1")->isEnabled());
        EXPECT_EQ(status(), QStringLiteral("Aguardando iniciar o processo..."));
        form.reset();
    }
}

TEST_F(TF_ProducaoAutomatizadaTest, RowsAreColouredFromTheLegendSwatches)
{
    registrar(1, num(kLinhaLeitor), {}, QStringLiteral("Gerado Lote Entrada"));
    registrar(
        2, num(kLinhaLeitor), {},
        QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"));
    registrar(3, num(kLinhaLeitor), {},
              QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack"));
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    clicar("btnatualizar");
    auto *grade = w<QTableView>("cxGrid1DBTableView1");
    ASSERT_EQ(grade->model()->rowCount(), 3);
    QCoreApplication::processEvents();

    // The "Serial" cell is empty on these records: its centre shows the
    // background alone.
    auto fundo = [grade](int linha) {
        const QImage imagem = grade->viewport()->grab().toImage();
        return QColor(imagem.pixel(grade->visualRect(grade->model()->index(linha, 1)).center()));
    };
    EXPECT_EQ(fundo(0), QColor(255, 117, 117));
    EXPECT_EQ(fundo(1), QColor(255, 255, 128));
    EXPECT_EQ(fundo(2), QColor(Qt::white));

    // The legend is read as the cells are drawn.
    QPalette p = w<QFrame>("pnERROR_9999")->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 200));
    w<QFrame>("pnERROR_9999")->setPalette(p);
    EXPECT_EQ(fundo(0), QColor(0, 0, 200));
}

TEST_F(TF_ProducaoAutomatizadaTest, IdsBoxNumbersTimesAndWeightsShowWholeAtCommonWidths)
{
    // A plant's real pre-label ids and box numbers are long.
    engine->execNative(QStringLiteral(
        "CREATE TEMP TABLE copia AS SELECT * FROM \"ZAVRA_PCP.PRE_ETIQUETA\" "
        "WHERE ID_PRE_ETIQUETA = 4001; UPDATE copia SET ID_PRE_ETIQUETA = 2000000123; "
        "INSERT INTO \"ZAVRA_PCP.PRE_ETIQUETA\" SELECT * FROM copia; DROP TABLE copia"));
    execute({QStringLiteral("insert into ZAVRA_PCP.lote_entrada (id_lote_entrada, numero_caixa,"),
             QStringLiteral(" peso, tara_total, quantidade, id_tabela_pcp)"),
             QStringLiteral("values (901, '00000106123456789', 12345.678, 0.5, 10, 104)")});
    registrar(1, num(kLinhaLeitor), num(2000000123), QStringLiteral("Gerado Lote Entrada"),
              testNow(), num(901));
    registrar(2, num(kLinhaLeitor), {},
              QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack - uma mensagem "
                             "longa que ocupa mais de uma linha da coluna de mensagens"));
    abrirConsole();
    escolherLinha(kLinhaLeitor);
    auto *grade = w<QTableView>("cxGrid1DBTableView1");
    for (const int largura : {1366, 1600, 1920}) {
        SCOPED_TRACE(largura);
        form->setWindowState(Qt::WindowNoState);
        form->resize(largura, 768);
        clicar("btnatualizar");
        ASSERT_TRUE(esperar([&] { return grade->model()->rowCount() == 2; }));
        QCoreApplication::processEvents();
        const QFontMetrics medida(grade->font());
        int soma = 0;
        for (int c = 0; c < ModeloMainTable::kColunas; ++c) {
            soma += grade->columnWidth(c);
            const QString campo = QLatin1String(ModeloMainTable::colunas()[c].campo);
            if (campo == QLatin1String("descproduto") || campo == QLatin1String("mensagem"))
                continue;
            for (int r = 0; r < grade->model()->rowCount(); ++r) {
                const QString texto = grade->model()->index(r, c).data().toString();
                EXPECT_GE(grade->columnWidth(c), medida.horizontalAdvance(texto) + 6)
                    << campo.toStdString() << ": " << texto.toStdString();
            }
        }
        // The oldest record is the box's, last in the grid.
        EXPECT_EQ(grade->model()->index(1, 1).data().toString(), QStringLiteral("2000000123"));
        EXPECT_EQ(grade->model()->index(1, 9).data().toString(),
                  QStringLiteral("00000106123456789"));
        // No column runs past the view: the message takes what is left.
        EXPECT_LE(soma, grade->viewport()->width() + 1);
        EXPECT_GE(grade->columnWidth(ModeloMainTable::colunaMensagem()),
                  ModeloMainTable::colunas()[ModeloMainTable::colunaMensagem()].largura);
    }
}

TEST_F(TF_ProducaoAutomatizadaTest, MonitoringBoxShowsAndHidesTheLog)
{
    abrirConsole();
    auto *memo = w<QPlainTextEdit>("mmMonitorar");
    memo->setPlainText(QStringLiteral("antigo"));
    w<QCheckBox>("cbMonitorar")->click();
    EXPECT_TRUE(memo->isVisibleTo(form.get()));
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(memo->parentWidget(), w<QFrame>("pnlLog"));
    w<QCheckBox>("cbMonitorar")->click();
    EXPECT_FALSE(memo->isVisibleTo(form.get()));
}

TEST_F(TF_ProducaoAutomatizadaTest, TheErrorTableButtonOpensTheReportPreview)
{
    abrirConsole();
    w<QToolButton>("btnTabelaErros")->click();
    EXPECT_TRUE(dialogos.shown.contains(QStringLiteral("F_Preview")))
        << dialogos.shown.join(QLatin1Char(',')).toStdString();
}

TEST_F(TF_ProducaoAutomatizadaTest, HiddenProbeSaysWhetherTheEndpointAnswers)
{
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    const config::Settings antes = config::settings();
    config::Settings s = antes;
    s.set(QStringLiteral("console/probe_host"), QStringLiteral("127.0.0.1"));
    s.set(QStringLiteral("console/probe_port"), QString::number(servidor.serverPort()));
    config::setSettings(s);
    abrirConsole();
    w<QPushButton>("Button2")->click();
    ASSERT_FALSE(dialogos.asked.isEmpty());
    EXPECT_EQ(dialogos.asked.last().text, QStringLiteral("OPEN"));
    servidor.close();
    w<QPushButton>("Button2")->click();
    EXPECT_EQ(dialogos.asked.last().text, QStringLiteral("NOT OPEN"));
    config::setSettings(antes);

    EXPECT_FALSE(NucleoConsole::PortIsOpen(0, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(NucleoConsole::PortIsOpen(9095, QString()));
}

TEST_F(TF_ProducaoAutomatizadaTest, ClosingEndsTheWorkerBeforeTheConsoleGoes)
{
    abrirConsole();
    // Escape does not close the console.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    iniciarLinhaLeitor();
    const QPointer<TThreadLeitura> trabalho = form->ThreadLeitura;
    form->close();
    EXPECT_FALSE(form->ThreadLeitura);
    ASSERT_TRUE(trabalho);
    form.reset();
    EXPECT_TRUE(!trabalho || trabalho->wait(2000));
    // The worker closed the line's devices on its way out.
    EXPECT_EQ(etapas.desconexoes, 1);
}

} // namespace
