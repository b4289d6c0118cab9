#include "AquisicaoFixture.h"

#include "support/AsuanSim.h"

#include <QSet>

#include <functional>

#include "platform/tags/Client.h"
#include "platform/tags/Library.h"
#include "worker/ErrosProducao.h"

using namespace aquisicao::test;

namespace {

const QString kCaixa = QStringLiteral("0000234560000003011R1005%10500g");

// The demo station's tag names.
const QString kEscrita = QStringLiteral("ESTEIRA.LEITURA_OK");
const QString kIdentificador = QStringLiteral("ESTEIRA.IDENTIFICADOR");
const QString kDados = QStringLiteral("ESTEIRA.DADOS");

// A controller's tags as the test sets them: the identifier's value, one
// character code per data item, and items that cannot be read.
class ClienteTagsFalso : public tags::Client {
public:
    ClienteTagsFalso()
    {
        m_nomes << kEscrita << kIdentificador;
        for (int i = 0; i < 32; ++i)
            m_nomes << kDados + QStringLiteral("[%1]").arg(i);
    }

    void identificador(core::Variant valor)
    {
        const std::lock_guard trava(m_mutex);
        m_identificador = std::move(valor);
    }
    // Codes of the data items 0 to 31 (0 past the end of the list).
    void dados(QList<core::Variant> codigos)
    {
        const std::lock_guard trava(m_mutex);
        m_dados = std::move(codigos);
    }
    void dadosDoTexto(const QString &texto)
    {
        QList<core::Variant> codigos;
        for (const QChar c : texto)
            codigos << core::Variant::fromInt(c.unicode());
        dados(codigos);
    }
    // A name that cannot be read (kIdentificador or a data item's name).
    void falha(const QString &nome)
    {
        const std::lock_guard trava(m_mutex);
        m_falhas.insert(nome);
    }
    // Runs on the reading thread when a read fails, before it returns.
    void aoFalhar(std::function<void()> f)
    {
        const std::lock_guard trava(m_mutex);
        m_aoFalhar = std::move(f);
    }

    int connect(const QString &, const QString &, bool) override { return 1; }
    int addGroup(int, const QString &, int, float) override { return 1; }
    int itemCount(int) override { return static_cast<int>(m_nomes.size()); }
    std::optional<QString> itemName(int, int index) override { return m_nomes.value(index); }
    int addItem(int, int, const QString &nome) override
    {
        const qsizetype i = m_nomes.indexOf(nome);
        return i < 0 ? kFailed : static_cast<int>(i) + 1;
    }
    Reading readItem(int connection, int, int item) override
    {
        std::unique_lock trava(m_mutex);
        const QString nome = m_nomes.value(item - 1);
        if (connection != 1 || m_falhas.contains(nome)) {
            const std::function<void()> aoFalhar = m_aoFalhar;
            trava.unlock();
            if (aoFalhar)
                aoFalhar();
            return {};
        }
        if (nome == kIdentificador)
            return {true, m_identificador, 0, 0xC0};
        const int i = static_cast<int>(m_nomes.indexOf(nome)) - 2;
        return {true, i < m_dados.size() ? m_dados.at(i) : core::Variant::fromInt(0), 0, 0xC0};
    }
    core::DateTime fileTimeToDate(std::uint64_t) override { return {}; }
    bool writeItem(int, int, int, const core::Variant &) override { return true; }
    bool removeItem(int, int, int) override { return true; }
    bool removeGroup(int, int) override { return true; }
    bool disconnect(int) override { return true; }

private:
    QStringList m_nomes;
    std::mutex m_mutex;
    core::Variant m_identificador = core::Variant::fromInt(0);
    QList<core::Variant> m_dados;
    QSet<QString> m_falhas;
    std::function<void()> m_aoFalhar;
};

class AsuanTest : public AquisicaoFixture {
protected:
    TrabalhoDeTeste *inicia(const std::shared_ptr<tags::Client> &cliente)
    {
        TrabalhoDeTeste *w = trabalho(kLinhaAsuan, [cliente] { return cliente; });
        EXPECT_EQ(w->itensRegistrados.size(), 34);
        return w;
    }
};

TEST_F(AsuanTest, EachReadOfTheTagsGivesItsBoxOrError)
{
    const struct {
        const char *nome;
        std::function<void(ClienteTagsFalso &)> ajusta;
        QString anterior;
        QString caixa;
        int erro;
    } casos[] = {
        {"box",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.dadosDoTexto(kCaixa);
         },
         {},
         kCaixa,
         0},
        {"identifier as text",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromString(QStringLiteral("1")));
             c.dadosDoTexto(QStringLiteral("ABC"));
         },
         {},
         QStringLiteral("ABC"),
         0},
        {"string ends at the first 0",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.dados({core::Variant::fromInt('A'), core::Variant::fromInt('B'), core::Variant::fromInt(0),
                      core::Variant::fromInt('C')});
         },
         {},
         QStringLiteral("AB"),
         0},
        {"no box waiting",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(0));
             c.dadosDoTexto(kCaixa);
         },
         {},
         QString(),
         0},
        {"box already handled",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.dadosDoTexto(kCaixa);
         },
         kCaixa, QString(), 0},
        {"identifier unreadable",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.falha(kIdentificador);
         },
         {},
         QString(),
         9996},
        {"data item unreadable",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.dadosDoTexto(kCaixa);
             c.falha(kDados + QStringLiteral("[5]"));
         },
         {},
         kCaixa.left(5),
         9997},
        {"data item no character",
         [](ClienteTagsFalso &c) {
             c.identificador(core::Variant::fromInt(1));
             c.dados({core::Variant::fromInt('A'), core::Variant::fromInt(70000)});
         },
         {},
         QStringLiteral("A"),
         9997},
    };
    for (const auto &c : casos) {
        auto cliente = std::make_shared<ClienteTagsFalso>();
        c.ajusta(*cliente);
        TrabalhoDeTeste *w = inicia(cliente);
        w->FStringAnterior = c.anterior;
        w->start();
        const auto leitura = w->proxima();
        ASSERT_TRUE(leitura) << c.nome;
        EXPECT_EQ(leitura->caixa, c.caixa) << c.nome;
        EXPECT_EQ(leitura->erro, c.erro ? ErrosProducao::texto(c.erro) : QString()) << c.nome;
        EXPECT_TRUE(encerra(w)) << c.nome;
    }
    EXPECT_TRUE(console->monitoragem().contains(QStringLiteral("GetValue Posições 0 - 31")));
}

TEST_F(AsuanTest, ADataReadCutShortByTheStopRejectsNothing)
{
    // "Parar" closes the tags while the worker reads a box: the read fails
    // after the worker was told to end, and the box stays with the
    // controller instead of being rejected in part.
    auto cliente = std::make_shared<ClienteTagsFalso>();
    cliente->identificador(core::Variant::fromInt(1));
    cliente->dadosDoTexto(kCaixa);
    cliente->falha(kDados + QStringLiteral("[5]"));
    TrabalhoDeTeste *w = inicia(cliente);
    cliente->aoFalhar([w] { w->Terminate(); });
    // The worker deletes itself once stopped; its readings stay.
    const std::shared_ptr<RegistroLeituras> leituras = w->leituras;
    QPointer<TThreadLeitura> vivo(w);
    w->start();
    const auto leitura = leituras->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, QString());
    EXPECT_EQ(leitura->erro, QString());
    EXPECT_TRUE(processEventsUntil([&] { return vivo.isNull(); }, 5000));
}

TEST_F(AsuanTest, WithoutABoxTheControllerIsAskedAgainShortlyAndAStopEndsThat)
{
    auto cliente = std::make_shared<ClienteTagsFalso>();
    TrabalhoDeTeste *w = inicia(cliente);
    w->caixas = 1000;
    w->start();
    std::optional<RegistroLeituras::Leitura> leitura;
    const auto inicio = Relogio::now();
    for (int i = 0; i < 3; ++i) {
        leitura = w->proxima();
        ASSERT_TRUE(leitura);
        EXPECT_EQ(leitura->caixa, QString());
    }
    // Three empty looks are paced, not run at full speed.
    EXPECT_GE(milissegundos(leitura->fim - inicio), 2 * AquisicaoCaixa::kIntervaloTags.count());
    EXPECT_TRUE(encerra(w));
}

// The stand-in controller over Modbus through the tag client library, and
// the real cycle with its handshake.
TEST_F(AsuanTest, TheStandInControllersBoxGoesThroughTheCycle)
{
    qputenv("PRODUCAO_TAG_MAP", AsuanSim::defaultMap().toLocal8Bit());
    ProcessoSimulado controlador;
    const QString porta =
        controlador.inicia("asuan_sim",
                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--map"),
                            AsuanSim::defaultMap(), QStringLiteral("--box"), kCaixa},
                           QStringLiteral("listening on 127.0.0.1:"));
    ASSERT_FALSE(porta.isEmpty());
    atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA set PLC_TAG_SERVER = :s"),
             {{QStringLiteral("s"), str(QStringLiteral("127.0.0.1:") + porta)}});

    TThreadLeitura *w = trabalhoCompleto(kLinhaAsuan, [] {
        return std::make_shared<tags::Library>(QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
    });
    EXPECT_EQ(w->caixa.vERRO, QString());
    EXPECT_EQ(w->itensRegistrados.size(), 34);
    w->start();
    EXPECT_TRUE(controlador.aguardaLinha(QStringLiteral("presented 1: ") + kCaixa));
    EXPECT_TRUE(controlador.aguardaLinha(QStringLiteral("taken 1")));
    EXPECT_TRUE(controlador.aguardaLinha(QStringLiteral("done 1")));
    EXPECT_EQ(etapas->gravadas(), QStringList{kCaixa});
    EXPECT_TRUE(encerra(w));
    qunsetenv("PRODUCAO_TAG_MAP");
}

} // namespace
