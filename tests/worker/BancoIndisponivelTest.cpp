// The line when its database cannot take a box: another program holds the
// write lock, or the disk is full or failing. The box is recorded whole or
// not at all, the controller hears "400" for a box that was not recorded,
// the error is never lost, and the line goes on and records the next boxes
// once the database takes writes again.

#include "BancoFixture.h"
#include "VfsFalha.h"

#include "support/NomeDoCaso.h"
#include "support/OutroEscritor.h"

#include <thread>

using namespace banco::test;
using namespace std::chrono_literals;

namespace {

class BancoIndisponivel : public BancoFixture {};

TEST_F(BancoIndisponivel, ALockedDatabaseDelaysOrRejectsTheBoxAndTheLineGoesOn)
{
    OutroEscritor outro(m_pasta.filePath(QStringLiteral("planta.db")));
    abrePlanta();
    std::thread liberaLogo;
    bool travou = true;
    bool liberou = true;
    etapasBanco->antesDaCaixa = [&](int n) {
        if (n == 0) {
            // A short lock: given back while the box waits for it.
            travou = travou && outro.trava();
            liberaLogo = std::thread([&] {
                std::this_thread::sleep_for(1s);
                liberou = outro.libera() && liberou;
            });
        } else if (n == 1) {
            // A lock held past the line's busy time-out.
            liberaLogo.join();
            travou = travou && outro.trava();
        } else if (n == 2) {
            liberou = outro.libera() && liberou;
        }
    };
    // The third box is the one the database refused, sent again.
    executaLinha({caixa(2001).texto(), caixa(2002).texto(), caixa(2003).texto(),
                  caixa(2002).texto()});
    if (liberaLogo.joinable())
        liberaLogo.join();
    ASSERT_TRUE(travou && liberou) << "the other writer did not take or give back its lock";

    const QString recusa = ErrosProducao::texto(9999) + QStringLiteral(": database is locked");
    EXPECT_EQ(etapasBanco->respostas,
              (QStringList{QStringLiteral("200: Transação OK"), QStringLiteral("400: ") + recusa,
                           QStringLiteral("200: Transação OK"),
                           QStringLiteral("200: Transação OK")}));
    EXPECT_EQ(etapasBanco->etiquetas.size(), 3);
    for (const double p : {2001, 2002, 2003})
        EXPECT_EQ(sucessos(p), 1) << p;
    // The refused box's error row was held while the lock lasted and
    // written once the database took the next box.
    EXPECT_EQ(mensagensDeErro(), QStringList{recusa});
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                       QStringLiteral("ID_PRE_ETIQUETA = 2002 AND ID_LOTE_ENTRADA IS NULL")),
              1);
    const QStringList monitor = consoleBanco->monitor();
    EXPECT_TRUE(monitor.filter(QStringLiteral("registro retido: ") + recusa).size() == 1)
        << monitor.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(monitor.contains(
        QString::fromUtf8("Banco de dados disponível - registros retidos gravados: 1")))
        << monitor.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(consoleBanco->statusRecebidos()
                     .filter(QString::fromUtf8("Banco de dados indisponível - caixa não gravada"))
                     .isEmpty());
    verificaArquivo(3);
}

// A rejected box's error row that cannot be written while the lock lasts
// is held and shown, and written once the database takes the next box.
TEST_F(BancoIndisponivel, ARejectedBoxsErrorRowWaitsForTheDatabase)
{
    OutroEscritor outro(m_pasta.filePath(QStringLiteral("planta.db")));
    abrePlanta();
    bool ok = true;
    etapasBanco->antesDaCaixa = [&](int n) {
        if (n == 0)
            ok = outro.trava() && ok;
        else if (n == 1)
            ok = outro.libera() && ok;
    };
    // A box without weight while the lock is held, then a good one.
    executaLinha({caixa(2001, 0).texto(), caixa(2002).texto()});
    ASSERT_TRUE(ok) << "the other writer did not take or give back its lock";

    const QString semPeso = ErrosProducao::texto(2);
    EXPECT_EQ(etapasBanco->respostas,
              (QStringList{QStringLiteral("400: ") + semPeso, QStringLiteral("200: Transação OK")}));
    EXPECT_EQ(mensagensDeErro(), QStringList{semPeso});
    EXPECT_EQ(sucessos(2002), 1);
    EXPECT_EQ(consoleBanco->monitor().filter(QStringLiteral("registro retido: ") + semPeso).size(),
              1);
    verificaArquivo(1);
}

// A disk that refuses writes: full, or failing on write or on sync.
struct CasoDisco {
    const char *nome;
    VfsFalha::Modo modo;
    const char *mensagem;
};

void PrintTo(const CasoDisco &c, std::ostream *os)
{
    *os << c.nome;
}

class DiscoFalhando : public BancoFixture, public ::testing::WithParamInterface<CasoDisco> {};

// The box in progress is rolled back whole and answered "400", the file
// stays sound, and boxes record again once the disk works.
TEST_P(DiscoFalhando, RejectsTheBoxWholeAndTheLineGoesOn)
{
    const CasoDisco &caso = GetParam();
    const char *vfs = VfsFalha::registra();
    abrePlanta(QString::fromLatin1(vfs),
               QStringLiteral("planta-%1.db").arg(static_cast<int>(caso.modo)));
    const int antes = VfsFalha::recusas();
    etapasBanco->antesDaCaixa = [&caso](int n) {
        VfsFalha::falhar(n == 1 ? caso.modo : VfsFalha::Modo::Nenhuma);
    };
    executaLinha(
        {caixa(2001).texto(), caixa(2002).texto(), caixa(2003).texto(), caixa(2002).texto()});
    VfsFalha::falhar(VfsFalha::Modo::Nenhuma);
    EXPECT_GT(VfsFalha::recusas(), antes) << "the disk never refused a write";

    const QString recusa =
        ErrosProducao::texto(9999) + QStringLiteral(": ") + QString::fromLatin1(caso.mensagem);
    EXPECT_EQ(
        etapasBanco->respostas,
        (QStringList{QStringLiteral("200: Transação OK"), QStringLiteral("400: ") + recusa,
                     QStringLiteral("200: Transação OK"), QStringLiteral("200: Transação OK")}));
    for (const double p : {2001, 2002, 2003})
        EXPECT_EQ(sucessos(p), 1) << p;
    EXPECT_EQ(mensagensDeErro(), QStringList{recusa});
    verificaArquivo(3);
    // The box numbers run on: the refused box took none of them.
    EXPECT_EQ(etapasBanco->etiquetas,
              (QStringList{QStringLiteral("00000001007"), QStringLiteral("00000002007"),
                           QStringLiteral("00000003007")}));
}

INSTANTIATE_TEST_SUITE_P(
    AFailingDisk, DiscoFalhando,
    ::testing::Values(CasoDisco{"DiskFull", VfsFalha::Modo::EscritaDiscoCheio,
                                "database or disk is full"},
                      CasoDisco{"WriteError", VfsFalha::Modo::EscritaErroES, "disk I/O error"},
                      CasoDisco{"SyncError", VfsFalha::Modo::Sincronizacao, "disk I/O error"}),
    NomeDoCaso());

} // namespace
