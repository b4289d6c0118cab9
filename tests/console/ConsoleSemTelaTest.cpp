// The console without a screen, as the headless line runner uses it.

#include "ConsoleFixture.h"

#include "console/ConsoleSemTela.h"

#include <QBuffer>

namespace {

// Runs ConsoleSemTela with two in-memory buffers as its output and keeps the exit code it reports.
// Tests create a console with criar(), start it, hand boxes to etapas and wait on what appears in
// the buffers or on codigo.
class ConsoleSemTelaTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        saida.open(QIODevice::ReadWrite);
        diagnostico.open(QIODevice::ReadWrite);
    }
    void TearDown() override
    {
        // Goes first because the console was built on the buffers and the steps and works on the
        // database that the base class tears down next.
        console.reset();
        ConsoleFixture::TearDown();
    }

    void criar(ConsoleSemTela::Opcoes opcoes, EtapasCaixa *comEtapas)
    {
        console = std::make_unique<ConsoleSemTela>(opcoes, saida, diagnostico, comEtapas);
        // The console is also the context object, so the connection ends with it. codigo stays
        // empty until encerrado is emitted, which tells a running line from one that ended with 0.
        QObject::connect(console.get(), &ConsoleSemTela::encerrado, console.get(),
                         [this](int c) { codigo = c; });
    }
    // With caixas at 0 the run has no box limit and goes on until parar() or a failure.
    void criar(int caixas = 0)
    {
        ConsoleSemTela::Opcoes opcoes;
        opcoes.linha = kLinhaLeitor;
        opcoes.caixas = caixas;
        criar(opcoes, &etapas);
    }

    QList<QStringList> eventosImpressos() const
    {
        // An event is one line of tab-separated fields: time, pre-label, box string, message.
        // Skipping empty lines discards the piece after the final newline, while empty fields
        // within a line are kept, so the field indexes stay fixed.
        QList<QStringList> linhas;
        for (const QString &l :
             QString::fromUtf8(saida.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            linhas.append(l.split(QLatin1Char('\t')));
        return linhas;
    }
    QString diagnosticos() const { return QString::fromUtf8(diagnostico.data()); }

    void esperarAguardando()
    {
        ASSERT_TRUE(esperar([this] {
            return diagnosticos().contains(QStringLiteral("ERP Disponível - Aguardando..."));
        })) << diagnosticos().toStdString();
    }

    QBuffer saida;
    QBuffer diagnostico;
    std::unique_ptr<ConsoleSemTela> console;
    std::optional<int> codigo;
};

TEST_F(ConsoleSemTelaTest, RunsTheLineAndPrintsOneLinePerEvent)
{
    criar();
    console->iniciar();
    ASSERT_TRUE(console->ThreadLeitura);
    EXPECT_EQ(console->estacao(), QStringLiteral("DEMO"));
    esperarAguardando();

    const QString boa = caixa(12345, 4001);
    // Product 0 fills the first nine characters with zeros. The box ends in error text 1 but still
    // gets its event and counts as treated.
    const QString semProduto = caixa(0, 4002);
    etapas.entregar(*console, boa);
    ASSERT_TRUE(esperar([this] { return eventosImpressos().size() == 1; }));
    etapas.entregar(*console, semProduto);
    ASSERT_TRUE(esperar([this] { return eventosImpressos().size() == 2; }));
    EXPECT_EQ(eventosImpressos(),
              (QList<QStringList>{
                  {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4001"), boa,
                   QStringLiteral("Gerado Lote Entrada")},
                  {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4002"), semProduto,
                   ErrosProducao::texto(1)},
              }));
    EXPECT_EQ(console->caixasTratadas(), 2);
    // Asks whether a code exists, not whether it is zero: no exit has been reported yet.
    EXPECT_FALSE(codigo);

    console->parar();
    // The end may come after parar() has returned, so the code is awaited.
    ASSERT_TRUE(esperar([this] { return codigo.has_value(); }));
    EXPECT_EQ(*codigo, 0);
    EXPECT_FALSE(console->ThreadLeitura);
    EXPECT_TRUE(diagnosticos().contains(QStringLiteral("Aguardando a pesagem...")));
    EXPECT_TRUE(diagnosticos().endsWith(QStringLiteral("Parado\n")))
        << diagnosticos().toStdString();
    // Said once, though both the stop and the worker's end set it.
    EXPECT_EQ(diagnosticos().count(QStringLiteral("Parado\n")), 1)
        << diagnosticos().toStdString();
    EXPECT_EQ(eventosImpressos().size(), 2);
}

TEST_F(ConsoleSemTelaTest, StopsAfterTheBoxesAskedForCountingALabelFailureWithItsBox)
{
    criar(2);
    console->iniciar();
    esperarAguardando();
    // Set before the box is handed over, since the worker reads it when it reaches the label step.
    etapas.falhaNaEtiqueta = true;
    etapas.entregar(*console, caixa(12345, 4001));
    // Recorded, then its label failed: two rows, one box.
    ASSERT_TRUE(esperar([this] { return eventosImpressos().size() == 2; }));
    EXPECT_EQ(eventosImpressos().last().last(), ErrosProducao::texto(9992));
    // Counting rows in place of boxes would have reached the limit of 2 here and ended the run.
    EXPECT_EQ(console->caixasTratadas(), 1);
    EXPECT_TRUE(console->emExecucao());

    etapas.falhaNaEtiqueta = false;
    etapas.entregar(*console, caixa(12345, 4002));
    // Nothing calls parar(): the second box reaches the limit and the run ends by itself with 0.
    ASSERT_TRUE(esperar([this] { return codigo.has_value(); }));
    EXPECT_EQ(*codigo, 0);
    EXPECT_EQ(console->caixasTratadas(), 2);
    EXPECT_EQ(eventosImpressos().size(), 3);
    EXPECT_FALSE(console->emExecucao());
}

// A box read here whose pre-label belongs to another line is recorded under
// that line, and is still one of this line's boxes.
TEST_F(ConsoleSemTelaTest, CountsABoxRecordedUnderItsPreLabelsLine)
{
    criar(2);
    console->iniciar();
    esperarAguardando();
    const QString deOutraLinha = caixa(12345, 2001);
    etapas.entregar(*console, deOutraLinha);
    ASSERT_TRUE(esperar([this] { return eventosImpressos().size() == 1; }));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ID_LINHA_PRODUCAO FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                              "WHERE ID_PRE_ETIQUETA = 2001"))
            .toDouble(),
        2);
    // Had the first box not been counted, this one would be number one of two and the wait below
    // would time out.
    etapas.entregar(*console, caixa(12345, 4001));
    ASSERT_TRUE(esperar([this] { return codigo.has_value(); }));
    EXPECT_EQ(*codigo, 0);
    EXPECT_EQ(console->caixasTratadas(), 2);
    ASSERT_EQ(eventosImpressos().size(), 2);
    EXPECT_EQ(eventosImpressos().first().at(2), deOutraLinha);
}

TEST_F(ConsoleSemTelaTest, AWorkerFailureEndsTheRunWithItsRow)
{
    criar();
    console->iniciar();
    esperarAguardando();
    // Makes CarregaProduto() throw on the next box. The run then ends with 1, yet the box's row is
    // still printed and the error text goes to the diagnostics.
    etapas.falharNoProduto = true;
    etapas.entregar(*console, caixa(12345, 4001));
    ASSERT_TRUE(esperar([this] { return codigo.has_value(); }));
    EXPECT_EQ(*codigo, 1);
    ASSERT_EQ(eventosImpressos().size(), 1);
    EXPECT_EQ(eventosImpressos().first().at(2), caixa(12345, 4001));
    EXPECT_TRUE(diagnosticos().contains(QStringLiteral("monitor: conversão inválida no produto")));
}

TEST_F(ConsoleSemTelaTest, ALineThatCannotStartSaysWhy)
{
    // Each case stops iniciar() for a different cause: the connection, absent steps, an unknown
    // line, a workstation without parameters. motivo is compared with the whole exception text.
    const struct {
        double linha;
        EtapasRoteiro::Falha falha;
        bool semEtapas;
        QString estacao;
        QString motivo;
    } casos[] = {
        {kLinhaLeitor,
         EtapasRoteiro::Falha::Erro,
         false,
         {},
         QStringLiteral("Porta COM9 indisponível")},
        {kLinhaLeitor,
         EtapasRoteiro::Falha::Nenhuma,
         true,
         {},
         QStringLiteral("As etapas de caixa da linha não estão disponíveis.")},
        {99,
         EtapasRoteiro::Falha::Nenhuma,
         false,
         {},
         QStringLiteral("line 99 is not an active automated line of this user")},
        // Its labels would all fail: the printer is a workstation parameter.
        {kLinhaLeitor, EtapasRoteiro::Falha::Nenhuma, false, QStringLiteral("NINGUEM"),
         QStringLiteral("the workstation NINGUEM (chosen for the run) has no parameters in the "
                        "plant (company 1); workstations with parameters: DEMO")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo.toStdString());
        // Assigned on every pass, so the Erro of the first case does not carry over into the later
        // ones.
        etapas.falhaAoConectar = c.falha;
        ConsoleSemTela::Opcoes opcoes;
        opcoes.linha = c.linha;
        opcoes.estacao = c.estacao;
        criar(opcoes, c.semEtapas ? nullptr : &etapas);
        try {
            console->iniciar();
            ADD_FAILURE() << "the line started";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.motivo);
        }
        // A refused start must leave neither a worker nor a running state behind.
        EXPECT_FALSE(console->ThreadLeitura);
        EXPECT_FALSE(console->emExecucao());
        console.reset();
    }
}

TEST_F(ConsoleSemTelaTest, DateAndStationCanBeChosen)
{
    // Moves the plant's parameters to BANCADA 7. Without them iniciar() would refuse the station,
    // as it does NINGUEM above.
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET ESTACAO = 'BANCADA 7'")});
    ConsoleSemTela::Opcoes opcoes;
    opcoes.linha = kLinhaLeitor;
    opcoes.data = QDate(2024, 3, 1);
    opcoes.estacao = QStringLiteral("BANCADA 7");
    criar(opcoes, &etapas);
    console->iniciar();
    EXPECT_EQ(console->dataProducao(), QDate(2024, 3, 1));
    EXPECT_EQ(console->estacao(), QStringLiteral("BANCADA 7"));
    // The chosen station must also reach the query for the production parameters, ahead of the
    // DEMO that the environment reports.
    EXPECT_EQ(console->Q_ParametrosProducao.paramByName(QStringLiteral("NOME_ESTACAO"))
                  .value()
                  .toString(),
              QStringLiteral("BANCADA 7"));
    // The run is ended and awaited before TearDown() destroys the console.
    console->parar();
    ASSERT_TRUE(esperar([this] { return codigo.has_value(); }));
}

} // namespace
