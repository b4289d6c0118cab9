// A station that dies while it records a box: killed at each point of the
// recording, it leaves on disk either the whole box or nothing of it, and the
// pre-label is then recorded exactly once.

#include "OrdemFixture.h"

#include "plantdb/PlantDatabase.h"
#include "worker/ConsultasLinha.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace ordem::test;
using Etapa = GravacaoCaixa::Etapa;

namespace {

class QuedaDuranteGravacao : public OrdemFixture {
protected:
    void SetUp() override
    {
        OrdemFixture::SetUp();
        ASSERT_TRUE(m_pasta.isValid());
        m_caminho = m_pasta.filePath(QStringLiteral("planta.db"));
        std::shared_ptr<db::Engine> arquivo = abre();
        plantdb::create(*arquivo, plantdb::test::testRolePassword(), true);
        database->setHandle(arquivo.get());
        engine = arquivo;
        execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
    }

    std::shared_ptr<db::Engine> abre()
    {
        std::shared_ptr<db::Engine> e = plantdb::open(m_caminho);
        e->setClock([] { return plantdb::test::testNow(); });
        return e;
    }

    // Records the box in a child process with a connection of its own,
    // killed outright when the recording reaches `morte`. Returns the
    // child's wait status.
    int gravaEMorre(const Caixa &c, Etapa morte)
    {
        w.reset();
        const pid_t filho = ::fork();
        if (filho == 0) {
            // A child that hangs dies of the alarm instead.
            ::alarm(30);
            int codigo = 3;
            try {
                std::shared_ptr<db::Engine> proprio = abre();
                database->setHandle(proprio.get());
                execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
                gravacao = GravacaoCaixa([morte](Etapa e) {
                    if (e == morte)
                        ::raise(SIGKILL);
                });
                codigo = grava(c) ? 0 : 1;
            } catch (...) {
                codigo = 2;
            }
            ::_exit(codigo);
        }
        int estado = 0;
        ::waitpid(filho, &estado, 0);
        return estado;
    }

    int usos(double preEtiqueta)
    {
        db::Query q;
        q.setSql(ConsultasLinha::PreEtiquetaUtilizada());
        q.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(preEtiqueta);
        q.open();
        return q.recordCount();
    }

    QTemporaryDir m_pasta;
    QString m_caminho;
};

TEST_F(QuedaDuranteGravacao, TheDiskHoldsTheWholeBoxOrNothing)
{
    // The box also concludes its item.
    execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 0"
                            " WHERE ID_ITEM_TABELA_PCP = 1021")});
    Caixa c;
    c.preEtiqueta = 2001;
    for (const Etapa morte : {Etapa::Lote, Etapa::NumeroCaixa, Etapa::LoteEntrada, Etapa::ItemOrdem,
                              Etapa::Sucesso, Etapa::Confirmada}) {
        const bool inteira = morte == Etapa::Confirmada;
        SCOPED_TRACE(static_cast<int>(morte));
        const int estado = gravaEMorre(c, morte);
        ASSERT_TRUE(WIFSIGNALED(estado))
            << "the child ended by itself, code " << (WIFEXITED(estado) ? WEXITSTATUS(estado) : -1);
        ASSERT_EQ(WTERMSIG(estado), SIGKILL);

        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")), inteira ? 1 : 0);
        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA")), inteira ? 1 : 0);
        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO")), inteira ? 1 : 0);
        EXPECT_EQ(
            contagem(QStringLiteral("ZAVRA_PCP.PRE_ETIQUETA"),
                     QStringLiteral("ID_PRE_ETIQUETA = 2001 AND ID_LOTE_SEPARACAO IS NOT NULL")),
            inteira ? 1 : 0);
        EXPECT_EQ(
            contagem(QStringLiteral("ZAVRA_PCP.ITEM_TABELA_PCP"), QStringLiteral("SITUACAO = 'C'")),
            inteira ? 1 : 0);
        EXPECT_EQ(usos(2001), inteira ? 1 : 0);
    }
    // The box that finally went through took the first number: the dead
    // attempts used none.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT NUMERO_CAIXA FROM \"ZAVRA_PCP.LOTE_ENTRADA\"")).toString(),
        QStringLiteral("00000001007"));
}

} // namespace
