#pragma once

#include "labels/ConclusaoEtiqueta.h"
#include "labels/GravadorMensagemPadrao.h"
#include "labels/MensagemPadrao.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "base/Utilitarios.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "support/ScopedSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The label tables on a fresh in-memory database registered as "Data_Base",
// the server routines the label engine calls, a recorder for the operator
// messages and a temporary folder for printer outputs.
class LabelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = db::Engine::open({QStringLiteral(":memory:")});
        for (const char *ddl : kTables)
            engine->execNative(QLatin1String(ddl));
        engine->createSequence(QStringLiteral("ZAVRA_PCP.SQ_NUMERO_CAIXA"), 41, 1);
        engine->registerRoutine(
            QStringLiteral("ZAVRA.PKG_ZAVRA.GET_EMPRESA"), 0, 0,
            [](db::Engine &, const QList<core::Variant> &) { return core::Variant::fromInt(1); });
        engine->registerRoutine(
            QStringLiteral("ZAVRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO"), 1, 1,
            [](db::Engine &e, const QList<core::Variant> &a) {
                e.queryNative(
                    QStringLiteral("UPDATE \"ZAVRA_VEN.LAYOUT_EXP\" SET QTDE_UTILIZACAO = "
                                   "QTDE_UTILIZACAO + 1 WHERE ID_LAYOUT_EXP = ?"),
                    {a.at(0)});
                return core::Variant();
            });
        engine->declarePackageVariable(
            QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO"),
            core::Variant::fromInt(0));
        engine->declarePackageVariable(
            QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_MOTIVO_NAO_IMPRESSAO"), core::Variant());
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
        setEnvironmentForTests([] { return std::optional<QString>(); },
                               [] { return QStringLiteral("ESTACAO1"); });
        // The printer is a file that exists: printer names never create one.
        criarSaida(porta());
        anterior = InstalarMensagemPadrao(&mensagens);

        exec(QStringLiteral("INSERT INTO \"ZAVRA_FIS.EMPRESA\" VALUES (1, 'Frigorifico Teste')"));
        exec(QStringLiteral("INSERT INTO \"ZAVRA_PCP.LINHA_PRODUCAO\" VALUES (3, 1, '7')"));
        exec(QStringLiteral(
            "INSERT INTO \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\" VALUES (1, NULL, 0)"));
        exec(QStringLiteral(
            "INSERT INTO \"ZAVRA_PCP.PARAMETRO_BALANCA\" VALUES (20, 1, 'ESTACAO1', 1)"));
        exec(QStringLiteral("INSERT INTO \"ZAVRA_VEN.PRODUTO\" VALUES "
                            "(100, 'P100', 'Picanha ^FS^XZ~JR', 12.5, '4100E7005E00'),"
                            "(200, 'P200', 'Alcatra', 20.25, '41006C00')"));
    }

    void TearDown() override
    {
        InstalarMensagemPadrao(anterior);
        setEnvironmentForTests(nullptr, nullptr);
        database.reset();
    }

    void exec(const QString &nativeSql) { engine->execNative(nativeSql); }
    core::Variant scalar(const QString &nativeSql)
    {
        const auto rows = engine->queryNative(nativeSql);
        return rows.isEmpty() || rows.first().isEmpty() ? core::Variant() : rows.first().first();
    }

    // A template layout printing with the given 203 dpi program and query.
    void layoutModelo(int id, const QString &sql, const QString &zpl,
                      const QString &zpl300 = QString(), const QString &zpl600 = QString())
    {
        engine->queryNative(QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP\" (ID_LAYOUT_EXP, "
                                           "DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
                                           "LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) "
                                           "VALUES (?, ?, ?, 1, 1, ?, ?, ?)"),
                            {core::Variant::fromInt(id),
                             core::Variant::fromString(QStringLiteral("Modelo")),
                             core::Variant::fromString(sql), core::Variant::fromString(zpl),
                             core::Variant::fromString(zpl300), core::Variant::fromString(zpl600)});
    }

    // An export layout with its data query; registers and fields are added
    // with campoExportacao.
    void layoutExportacao(int id, const QString &sql, int ativo = 1)
    {
        engine->queryNative(
            QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP\" (ID_LAYOUT_EXP, "
                           "DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (?, ?, ?, ?, 0)"),
            {core::Variant::fromInt(id), core::Variant::fromString(QStringLiteral("Caixa exportação")),
             core::Variant::fromString(sql), core::Variant::fromInt(ativo)});
    }
    void registroExportacao(int idRegistro, int idLayout, int ordem, int fixo = 0)
    {
        engine->queryNative(
            QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP_REGISTRO\" VALUES (?, ?, ?, ?)"),
            {core::Variant::fromInt(idRegistro), core::Variant::fromInt(idLayout),
             core::Variant::fromInt(ordem), core::Variant::fromInt(fixo)});
    }
    void campoExportacao(int idRegistro, int ordem, const QString &tipo, const QString &conteudo,
                         const QString &formato = QString(), int tamanho = 0, int elimina = 0)
    {
        engine->queryNative(
            QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP_CAMPO\" (ID_LAYOUT_EXP_CAMPO, "
                           "ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, "
                           "ELIMINA_ESPACO_VAZIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {core::Variant::fromInt(++m_campo), core::Variant::fromInt(idRegistro),
             core::Variant::fromInt(ordem), core::Variant::fromString(tipo),
             formato.isNull() ? core::Variant() : core::Variant::fromString(formato),
             core::Variant::fromInt(tamanho), core::Variant::fromString(conteudo),
             core::Variant::fromInt(elimina)});
    }

    int usos(int idLayout)
    {
        return static_cast<int>(
            scalar(QStringLiteral("SELECT QTDE_UTILIZACAO FROM \"ZAVRA_VEN.LAYOUT_EXP\" "
                                  "WHERE ID_LAYOUT_EXP = %1")
                       .arg(idLayout))
                .toInt64());
    }

    // A box label for product 100 on line 3, printing to a file.
    TEtiqueta etiquetaBase(int idLayout)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000040");
        e.idLinhaProducao = 3;
        e.codigoEmpresa = core::Variant::fromInt(1);
        e.sequencialProduto = 100;
        e.codigoProduto = QStringLiteral("P100");
        e.pesoLiquido = 12.5;
        e.qtdPC = 4;
        e.dataProducao = core::DateTime::fromDate(2026, 12, 14);
        e.dataValidade = core::DateTime::fromDate(2027, 3, 14);
        e.idLayoutImpressao = idLayout;
        e.portaImpressora = porta();
        return e;
    }

    QString porta() const { return dir.filePath(QStringLiteral("impressora.txt")); }
    // A printer that is a file: it exists (printer names never create one)
    // and the settings name it (an ordinary file prints only where they do).
    void criarSaida(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        impressoras.set(QStringLiteral("printers/") + QFileInfo(path).fileName(), path);
    }
    QByteArray saida(const QString &path = QString()) const
    {
        QFile f(path.isEmpty() ? porta() : path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Waits for a job running on a label thread, serving its calls to the
    // user-interface thread meanwhile.
    static bool aguardar(const std::shared_ptr<ConclusaoEtiqueta> &conclusao, int ms = 30000)
    {
        QEventLoop loop;
        QObject contexto;
        QObject::connect(conclusao.get(), &ConclusaoEtiqueta::terminado, &contexto,
                         [&] { loop.quit(); });
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        if (!conclusao->processoTerminado())
            loop.exec();
        return conclusao->processoTerminado();
    }
    bool executar(const TEtiqueta &e)
    {
        return aguardar(TGeraEtiquetaTesteira::CriarEtq(e, false));
    }

    QStringList textosMensagens() const
    {
        QStringList t;
        for (const auto &m : mensagens.mensagens())
            t.append(m.texto);
        return t;
    }

    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
    GravadorMensagemPadrao mensagens;
    ExibidorMensagemPadrao *anterior = nullptr;
    QTemporaryDir dir;
    ScopedSettings impressoras;

private:
    int m_campo = 0;
    static constexpr const char *kTables[] = {
        R"(CREATE TABLE "ZAVRA_FIS.EMPRESA" (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100)))",
        R"(CREATE TABLE "ZAVRA_PCP.LINHA_PRODUCAO" (ID_LINHA_PRODUCAO NUMBER PRIMARY KEY,
             CODIGO_EMPRESA NUMBER, CODIGO_FABRICA VARCHAR2(10)))",
        R"(CREATE TABLE "ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA" (CODIGO_EMPRESA NUMBER PRIMARY KEY,
             FORMATO_NUMERO_CAIXA VARCHAR2(20), IMPRIME_EMPRESA NUMBER))",
        R"(CREATE TABLE "ZAVRA_PCP.PARAMETRO_BALANCA" (ID_PARAMETRO_BALANCA NUMBER PRIMARY KEY,
             CODIGO_EMPRESA NUMBER, ESTACAO VARCHAR2(50), RESOLUCAO_IMPRESSORA_ZEBRA NUMBER))",
        R"(CREATE TABLE "ZAVRA_VEN.PRODUTO" (SEQUENCIAL_PRODUTO NUMBER PRIMARY KEY,
             CODIGO_PRODUTO VARCHAR2(20), DESCRICAO VARCHAR2(100), PESO_PADRAO NUMBER,
             DESCRICAO_UNICODE VARCHAR2(400)))",
        R"(CREATE TABLE "ZAVRA_VEN.LAYOUT_EXP" (ID_LAYOUT_EXP NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(100),
             SQL CLOB, ATIVO NUMBER DEFAULT 1, NOVO_LAYOUT NUMBER, LAYOUT_ETIQUETA CLOB,
             LAYOUT_ETIQUETA_300DPI CLOB, LAYOUT_ETIQUETA_600DPI CLOB, PREFIXO VARCHAR2(20),
             EXTENSAO VARCHAR2(10), TIPO VARCHAR2(1), ID_IDIOMA NUMBER, DATA_UTILIZACAO DATE,
             QTDE_UTILIZACAO NUMBER DEFAULT 0))",
        R"(CREATE TABLE "ZAVRA_VEN.LAYOUT_EXP_REGISTRO" (ID_LAYOUT_EXP_REGISTRO NUMBER PRIMARY KEY,
             ID_LAYOUT_EXP NUMBER, ORDEM NUMBER, FIXO NUMBER))",
        R"(CREATE TABLE "ZAVRA_VEN.LAYOUT_EXP_CAMPO" (ID_LAYOUT_EXP_CAMPO NUMBER PRIMARY KEY,
             ID_LAYOUT_EXP_REGISTRO NUMBER, ORDEM NUMBER, TIPO VARCHAR2(1), FORMATO VARCHAR2(60),
             TAMANHO NUMBER, CONTEUDO VARCHAR2(4000), NOME VARCHAR2(60), ELIMINA_ESPACO_VAZIO NUMBER))",
        R"(CREATE TABLE "ZAVRA_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA NUMBER PRIMARY KEY,
             NUMERO_CAIXA VARCHAR2(20), REPROCESSAMENTO NUMBER DEFAULT 0, CANCELADO NUMBER DEFAULT 0))",
        R"(CREATE TABLE "ZAVRA_PCP.CONTA_CORRENTE_LOTE" (ID_CONTA_CORRENTE_LOTE NUMBER PRIMARY KEY,
             ID_LOTE_ENTRADA NUMBER, DATA_CRIACAO DATE))",
        R"(CREATE TABLE "ZAVRA_PCP.ITEM_PRATELEIRA" (ID_ITEM_PRATELEIRA NUMBER PRIMARY KEY,
             ID_LOTE_ENTRADA NUMBER))",
    };
};
