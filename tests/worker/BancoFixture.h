#pragma once

#include "OrdemFixture.h"

#include "plantdb/PlantDatabase.h"
#include "support/TextosAnotados.h"
#include "worker/ErrosProducao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace banco::test {

// A console that keeps what the worker shows its operator.
class ConsoleBanco : public ordem::test::ConsoleOrdem {
public:
    void status(const QString &texto) override { m_status.anota(texto); }
    void Monitoragem(const QString &mensagem) override { m_monitor.anota(mensagem); }
    QStringList statusRecebidos() const { return m_status.textos(); }
    QStringList monitor() const { return m_monitor.textos(); }

private:
    TextosAnotados m_status;
    TextosAnotados m_monitor;
};

// The plant's own order and recording steps; before the line takes box n,
// antesDaCaixa(n) runs on the worker's thread (to lock the database, make
// its disk fail...).
class EtapasBanco : public ordem::test::EtapasOrdem {
public:
    using EtapasOrdem::EtapasOrdem;
    QString LeCaixa(TThreadLeitura &w) override
    {
        if (antesDaCaixa && !caixas.isEmpty())
            antesDaCaixa(m_entregues);
        ++m_entregues;
        return EtapasOrdem::LeCaixa(w);
    }
    std::function<void(int)> antesDaCaixa;

private:
    int m_entregues = 0;
};

// The demo plant in a file, reached as "Data_Base" through the VFS given
// (the default when empty), with a console on the "Torfresma" line and a
// worker that runs the line's whole cycle on a list of boxes.
class BancoFixture : public ordem::test::OrdemFixture {
protected:
    void abrePlanta(const QString &vfs = QString(),
                    const QString &nome = QStringLiteral("planta.db"))
    {
        ASSERT_TRUE(m_pasta.isValid());
        m_caminho = m_pasta.filePath(nome);
        std::shared_ptr<db::Engine> arquivo =
            plantdb::open(m_caminho, QStringLiteral("Default"), QStringLiteral("ZAVRA"), vfs);
        arquivo->setClock([] { return plantdb::test::testNow(); });
        plantdb::create(*arquivo, plantdb::test::testRolePassword(), true);
        database->setHandle(arquivo.get());
        engine = arquivo;
        execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
        auto *c = new ConsoleBanco;
        console.reset(c);
        consoleBanco = c;
        auto *e = new EtapasBanco(resolucao, gravacao);
        etapas.reset(e);
        etapasBanco = e;
        console->selecionaLinha(2);
    }

    // Runs the line's worker until it has handled every box of the list.
    void executaLinha(const QStringList &caixas, int segundos = 60)
    {
        etapasBanco->caixas = caixas;
        QPointer<TThreadLeitura> trabalho = new TThreadLeitura(*console, *etapas);
        trabalho->start();
        const QDeadlineTimer prazo(std::chrono::seconds{segundos});
        while (trabalho && !prazo.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(trabalho.isNull()) << "the worker did not end";
    }

    static ordem::test::Caixa caixa(double preEtiqueta, int gramas = 21000)
    {
        ordem::test::Caixa c;
        c.preEtiqueta = preEtiqueta;
        c.gramas = gramas;
        return c;
    }

    // The success rows of a pre-label (its box recorded) and its error rows.
    int sucessos(double preEtiqueta)
    {
        return contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                        QStringLiteral("ID_PRE_ETIQUETA = %1 AND ID_LOTE_ENTRADA IS NOT NULL")
                            .arg(preEtiqueta));
    }
    QStringList mensagensDeErro()
    {
        QStringList m;
        for (const auto &row : engine->queryNative(
                 QStringLiteral("SELECT MENSAGEM_ERRO FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                "WHERE ID_LOTE_ENTRADA IS NULL ORDER BY ID_PRODUCAO_AUTOMATICA")))
            m.append(row.first().toString());
        return m;
    }

    // What the file holds, seen through a connection of its own: the box
    // rows are whole and the file is sound.
    void verificaArquivo(int caixasGravadas)
    {
        std::shared_ptr<db::Engine> outra = plantdb::open(m_caminho);
        auto um = [&outra](const QString &sql) { return outra->queryNative(sql).first().first(); };
        auto quantas = [&um](const QString &sql) { return um(sql).toInt(); };
        EXPECT_EQ(um(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QString caixas = QStringLiteral(" ID_LOTE_ENTRADA NOT IN (%1, %2)")
                                   .arg(plantdb::DemoPlant::kReceivedBox)
                                   .arg(plantdb::DemoPlant::kStockBox);
        EXPECT_EQ(quantas(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" WHERE") +
                          caixas),
                  caixasGravadas);
        // Every box has its success row and its pre-label in a lot, and
        // nothing of a box stands without the rest.
        EXPECT_EQ(
            quantas(QStringLiteral(
                "SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" pa "
                "WHERE pa.ID_LOTE_ENTRADA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                "\"ZAVRA_PCP.LOTE_ENTRADA\" le WHERE le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA)")),
            0);
        EXPECT_EQ(
            quantas(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" le WHERE") +
                    caixas +
                    QStringLiteral(" AND (SELECT COUNT(*) FROM "
                                   "\"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" pa "
                                   "WHERE pa.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA) <> 1")),
            0);
        EXPECT_EQ(
            quantas(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRE_ETIQUETA\" WHERE "
                                   "ID_LINHA_PRODUCAO = 2 AND ID_LOTE_SEPARACAO IS NOT NULL")),
            caixasGravadas);
    }

    QTemporaryDir m_pasta;
    QString m_caminho;
    ConsoleBanco *consoleBanco = nullptr;
    EtapasBanco *etapasBanco = nullptr;
};

} // namespace banco::test
