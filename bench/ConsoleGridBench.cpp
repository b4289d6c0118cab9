// The console grid on a busy day: 100 000 events of the day among a year of
// history. Opening reads the day's ids and the first page; a refresh reads
// only the events written since the last one (nothing new, a new box on top,
// or a box committed after a newer one) and the rows shown.
// Target: opening well under a second (the operator waits on it); a refresh
// at most 2 ms (the line waits on it after every box, on the connection it
// needs itself), whatever the day holds; none grows with the history.

#include "console/ConsoleStatements.h"
#include "console/ModeloMainTable.h"
#include "plantdb/PlantDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double ms(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void encher(db::Engine &engine, int primeiro, int quantos, double dia)
{
    engine.transaction([&] {
        for (int i = 0; i < quantos; ++i) {
            const int id = primeiro + i;
            // Every fourth event is a box of pre-label 4001, the rest errors
            // without a pre-label.
            engine.queryNative(
                QStringLiteral(
                    "INSERT INTO \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" (ID_PRODUCAO_AUTOMATICA, "
                    "ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, DATA_CRIACAO, STRING_PLC, MENSAGEM_ERRO) "
                    "VALUES (?, 4, ?, ?, 'CAIXA', ?)"),
                {core::Variant::fromInt(id), i % 4 == 0 ? core::Variant::fromInt(4001) : core::Variant(),
                 core::Variant::fromDouble(dia + (i % 86000) / 86400.0),
                 core::Variant::fromString(
                     i % 4 == 0 ? QStringLiteral("Gerado Lote Entrada")
                                : QStringLiteral("ERROR_0002: Não leitura de peso na balança"))});
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    plantdb::create(*engine, QStringLiteral("bench"), true);
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(engine.get());

    const double hoje = core::DateTime::fromDate(2024, 3, 15).days();
    constexpr int kHistoricoPorDia = 1000;
    constexpr int kDiasDeHistorico = 365;
    constexpr int kDoDia = 100000;
    for (int d = 0; d < kDiasDeHistorico; ++d)
        encher(*engine, 1 + d * kHistoricoPorDia, kHistoricoPorDia, hoje - kDiasDeHistorico + d);
    const int primeiroDoDia = 1 + kDiasDeHistorico * kHistoricoPorDia;
    encher(*engine, primeiroDoDia, kDoDia, hoje);

    db::Query mainTable;
    mainTable.setSql(ConsoleStatements::MainTable());
    ModeloMainTable modelo(mainTable);
    const core::DateTime dia(hoje);

    const double abrir = ms([&] { modelo.abrir(dia, 4); });
    const qsizetype doDia = modelo.totalDeRegistros();
    const int shownAfterOpen = modelo.rowCount();
    const double semNovidade = ms([&] { modelo.abrir(dia, 4); });
    encher(*engine, primeiroDoDia + kDoDia, 1, hoje);
    const double comUmaCaixa = ms([&] { modelo.abrir(dia, 4); });
    // Another station took the next id but commits after this one's box.
    encher(*engine, primeiroDoDia + kDoDia + 2, 1, hoje);
    modelo.abrir(dia, 4);
    encher(*engine, primeiroDoDia + kDoDia + 1, 1, hoje);
    const double comCaixaTardia = ms([&] { modelo.abrir(dia, 4); });
    const double pagina = ms([&] { modelo.fetchMore({}); });
    const double outroDia = ms([&] { modelo.abrir(core::DateTime(hoje - 1), 4); });

    std::printf("day of %d events among %d of history\n", kDoDia,
                kDiasDeHistorico * kHistoricoPorDia);
    std::printf("open                 %8.1f ms (%d rows shown of %lld)\n", abrir, shownAfterOpen,
                static_cast<long long>(doDia));
    std::printf("refresh, no change   %8.1f ms\n", semNovidade);
    std::printf("refresh, one new box %8.1f ms\n", comUmaCaixa);
    std::printf("refresh, a late box  %8.1f ms\n", comCaixaTardia);
    std::printf("next page            %8.1f ms\n", pagina);
    std::printf("open a history day   %8.1f ms\n", outroDia);
    const bool ok = abrir < 1000 && semNovidade <= 2 && comUmaCaixa <= 2 && comCaixaTardia <= 2;
    std::printf("%s\n", ok ? "(within target)" : "(ABOVE target)");
    return 0;
}
