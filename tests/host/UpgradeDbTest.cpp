// "producao upgrade-db" on a plant database of the first schema version with
// data in it: refused by every other command until upgraded, upgraded in
// place after a backup, every row kept, and the line runs on it.

#include "HostFixture.h"

#include "plantdb/PlantSchema.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// The helpers take a plant back to version 1 and measure it in two ways, by the columns of its
// indexes and by its row counts. The same measures are then applied to the upgraded file and to
// its backup.
class UpgradeDbTest : public HostFixture {
protected:
    // The indexes that differ between version 1 and version 2, with their
    // columns at each.
    struct Indice {
        const char *nome;
        const char *tabela;
        // Column lists are written with bare commas and no blanks, because they are compared as
        // text with what colunas() joins.
        const char *versao1;
        const char *versao2;
    };
    static const QList<Indice> &indices()
    {
        // Every version 2 list starts with the version 1 columns in the same order and adds more
        // behind them.
        static const QList<Indice> lista = {
            {"ZAVRA_PCP.LOTE_ENTRADA_ITEM", "ZAVRA_PCP.LOTE_ENTRADA", "ID_ITEM_TABELA_PCP",
             "ID_ITEM_TABELA_PCP,PRODUCAO,PESO"},
            {"ZAVRA_PCP.PRE_ETIQUETA_LOTE", "ZAVRA_PCP.PRE_ETIQUETA", "ID_LOTE_SEPARACAO",
             "ID_LOTE_SEPARACAO,SEQUENCIA_ETIQUETA"},
            {"ZAVRA_PCP.PRE_ETIQUETA_ORDEM", "ZAVRA_PCP.PRE_ETIQUETA", "ID_TABELA_PCP",
             "ID_TABELA_PCP,ID_LOTE_SEPARACAO,PESO_LIQUIDO"},
            {"ZAVRA_PCP.LOTE_SEPARACAO_DATA", "ZAVRA_PCP.LOTE_SEPARACAO",
             "DATA_LOTE,SEQUENCIAL_PRODUTO",
             "DATA_LOTE,SEQUENCIAL_PRODUTO,SEQUENCIA_LOTE,ID_LOTE_SEPARACAO"},
        };
        return lista;
    }

    // Turns the file into a plant database of version 1: its indexes as they
    // were then.
    void paraVersao1(const QString &arquivo)
    {
        auto e = plantdb::open(arquivo);
        // The quotes make a dotted name such as ZAVRA_PCP.PRE_ETIQUETA one SQLite identifier;
        // unquoted, the part before the dot would be taken for a schema. Dropping comes first
        // because an index name can exist only once.
        for (const Indice &i : indices())
            e->execNative(QStringLiteral("DROP INDEX \"%1\"; CREATE INDEX \"%1\" ON \"%2\"(%3)")
                              .arg(QLatin1String(i.nome), QLatin1String(i.tabela),
                                   QLatin1String(i.versao1)));
        // user_version is an integer that SQLite keeps in the file for the application's own use.
        // Here it is what makes the program see the file as version 1; the tables themselves are
        // not touched.
        e->execNative(QStringLiteral("PRAGMA user_version = 1"));
    }

    static QString colunas(db::Engine &e, const char *indice)
    {
        QStringList c;
        for (const auto &linha : e.queryNative(
                 QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"),
                 {core::Variant::fromString(QLatin1String(indice))}))
            c.append(linha.first().toString());
        return c.join(QLatin1Char(','));
    }

    // Rows of every table of the plant.
    static QMap<QString, int> linhas(db::Engine &e)
    {
        // One count per table, keyed by name, so that two databases compare with a single ==, and
        // a failure shows which table differs.
        QMap<QString, int> n;
        for (const QString &t : plantdb::PlantSchema::tableNames())
            n.insert(t, e.queryNative(QStringLiteral("SELECT COUNT(*) FROM main.\"%1\"").arg(t))
                            .first()
                            .first()
                            .toInt());
        return n;
    }
};

TEST_F(UpgradeDbTest, AnOldPlantIsRefusedThenUpgradedInPlaceKeepingEveryRow)
{
    criarPlantaDemo();
    // Pre-labels in a lot, so that the indexes that change hold rows.
    ASSERT_EQ(run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                   QStringLiteral("UPDATE ZAVRA_PCP.PRE_ETIQUETA SET ID_LOTE_SEPARACAO = 1,"
                                  " SEQUENCIA_ETIQUETA = ID_PRE_ETIQUETA")})
                  .codigo,
              0);
    // Has to come after the UPDATE above: once the file says version 1, the sql command refuses
    // it.
    paraVersao1(m_dbFile);
    // Declared outside the block so that the counts outlive the read-only connection, which is
    // only needed to take them.
    QMap<QString, int> antes;
    {
        auto e = plantdb::openReadOnly(m_dbFile);
        antes = linhas(*e);
    }
    // Guards the row comparison below: an empty table would compare equal without showing that any
    // row was kept. Two of the four changed indexes are on this table.
    ASSERT_GT(antes.value(QStringLiteral("ZAVRA_PCP.PRE_ETIQUETA")), 0);

    // Every other command names the version it found and the way out.
    const Saida recusa = run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                              QStringLiteral("select 1 A from dual")});
    // A refusal exits with 1; a missing argument, checked in the next test, exits with 2.
    EXPECT_EQ(recusa.codigo, 1);
    EXPECT_TRUE(recusa.err.contains(
        QStringLiteral("plant database of schema version 1; this producao works on schema "
                       "version %1 (run: producao upgrade-db %2)")
            .arg(plantdb::PlantSchema::kVersion)
            .arg(m_dbFile)))
        << recusa.err.toStdString();

    const Saida r = run({QStringLiteral("upgrade-db"), m_dbFile});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    // The backup sits beside the database and carries the version it was made from, so plant.db
    // would give plant.db.schema-1.bak.
    const QString copia = m_dbFile + QStringLiteral(".schema-1.bak");
    EXPECT_TRUE(r.out.contains(QStringLiteral("upgraded from schema version 1 to %1")
                                   .arg(plantdb::PlantSchema::kVersion)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(copia)) << r.out.toStdString();
    {
        auto e = plantdb::openReadOnly(m_dbFile);
        EXPECT_EQ(plantdb::PlantSchema::storedVersion(*e), plantdb::PlantSchema::kVersion);
        EXPECT_EQ(linhas(*e), antes);
        // A new version number alone is not enough: each index must really have its version 2
        // columns.
        for (const Indice &i : indices())
            EXPECT_EQ(colunas(*e, i.nome), QLatin1String(i.versao2)) << i.nome;
        // SQLite answers with the single row "ok" when it finds nothing wrong; the check also
        // compares index entries with their tables, which matters after rebuilding indexes.
        EXPECT_EQ(e->queryNative(QStringLiteral("PRAGMA integrity_check")).first().first().toString(),
                  QStringLiteral("ok"));
    }
    {
        // The backup is the database as it was.
        auto e = plantdb::openReadOnly(copia);
        // Version 1 and the shorter indexes show that the copy was made before the upgrade changed
        // anything.
        EXPECT_EQ(plantdb::PlantSchema::storedVersion(*e), 1);
        EXPECT_EQ(linhas(*e), antes);
        for (const Indice &i : indices())
            EXPECT_EQ(colunas(*e, i.nome), QLatin1String(i.versao1)) << i.nome;
    }

    // Once is enough; the second run changes nothing.
    const Saida deNovo = run({QStringLiteral("upgrade-db"), m_dbFile});
    // Finding nothing to do counts as success, so the command can be repeated.
    EXPECT_EQ(deNovo.codigo, 0) << deNovo.err.toStdString();
    EXPECT_TRUE(deNovo.out.contains(QStringLiteral("already at schema version")))
        << deNovo.out.toStdString();

    // And the plant is usable again.
    const Saida consulta = run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                                QStringLiteral("select count(*) N from ZAVRA_PCP.PRE_ETIQUETA")});
    // This is the same command that exited with 1 before the upgrade.
    EXPECT_EQ(consulta.codigo, 0) << consulta.err.toStdString();
}

TEST_F(UpgradeDbTest, RefusesWhatItCannotUpgradeAndLeavesItAlone)
{
    criarPlantaDemo();
    const QString novo = m_dir.filePath(QStringLiteral("mais-novo.db"));
    // Only the version number of the copy is raised, to kVersion + 1. Its tables are still those
    // of the current version, so the refusal rests on the number alone.
    QFile::copy(m_dbFile, novo);
    plantdb::open(novo)->execNative(
        QStringLiteral("PRAGMA user_version = %1").arg(plantdb::PlantSchema::kVersion + 1));
    // Never created. Opening a missing file with SQLite can create it, and the directory
    // comparison below would show that.
    const QString ausente = m_dir.filePath(QStringLiteral("nao-existe.db"));
    const QString texto = m_dir.filePath(QStringLiteral("texto.db"));
    {
        // The block closes the file, which writes out the text before the program reads it.
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("relatorio de turno\n");
    }
    const struct {
        QString arquivo;
        QString motivo;
    } casos[] = {
        {novo, QStringLiteral("is newer than this producao's")},
        {ausente, QStringLiteral("no such database")},
        {texto, QStringLiteral("not a plant database")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        // Taken anew for each case. entryList sorts by name, so the two lists can be compared
        // directly; a backup or a newly created database would appear as an extra name.
        const QStringList arquivosAntes = QDir(m_dir.path()).entryList(QDir::Files);
        const Saida r = run({QStringLiteral("upgrade-db"), c.arquivo});
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(c.motivo)) << r.err.toStdString();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), arquivosAntes) << "no backup left";
    }
    // Without a file name this is a usage error, hence 2 and not the 1 of a refusal.
    const Saida uso = run({QStringLiteral("upgrade-db")});
    EXPECT_EQ(uso.codigo, 2);
}

} // namespace
