// What every command says of a settings file it cannot use, or should not.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Runs one small query against a demo database under a series of settings files and checks exit
// code, messages and output for each. A table of cases drives it: each row removes or rewrites the
// file at m_settings, then the same sql command runs again, so the settings are all that differs
// between rows.
class SettingsFileTest : public HostFixture {
protected:
    void reescreve(const QByteArray &texto)
    {
        // The destructor closes f on return, which flushes the text before the next command reads
        // the file.
        QFile f(m_settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
};

TEST_F(SettingsFileTest, CommandsRefuseWhatTheyCannotUseAndWarnOfTheRest)
{
    // Has to come before the loop, whose first case deletes the settings file.
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    const QStringList sql{QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                          QStringLiteral("select 1 N from dual")};
    const struct {
        const char *motivo;
        QByteArray texto; // null: no file at all
        int codigo;
        QString erro;
    } casos[] = {
        {"no file where PRODUCAO_SETTINGS points", QByteArray(), 1,
         QStringLiteral("does not exist (named by PRODUCAO_SETTINGS)")},
        {"the example's placeholder", "[database]\nrole_password=CHANGE-ME\n", 1,
         QStringLiteral("still the example's placeholder CHANGE-ME")},
        {"a line that is no setting", "[database]\nrole_password=x\nCOM1 /dev/ttyS0\n", 1,
         QStringLiteral("is not a setting (key=value)")},
        {"a misspelt key", "[database]\nrole_password=x\n[printing]\ntimeout=3\n", 0,
         QStringLiteral("producao: warning: ") + m_settings +
             QStringLiteral(":4: unknown setting timeout in [printing]")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo);
        // A null QByteArray differs from an empty one, so only the first case removes the file;
        // the next one creates it again.
        if (c.texto.isNull())
            QFile::remove(m_settings);
        else
            reescreve(c.texto);
        const Saida r = run(sql);
        EXPECT_EQ(r.codigo, c.codigo) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.erro)) << r.err.toStdString();
        // The output is compared whole, so the misspelt key's warning must stay on the error
        // stream and out of the query's result.
        EXPECT_EQ(r.out, c.codigo == 0 ? QStringLiteral("N\n1\n") : QString());
        // A command's help is there whatever the settings.
        const Saida ajuda = run({QStringLiteral("sql"), QStringLiteral("--help")});
        EXPECT_EQ(ajuda.codigo, 0) << ajuda.err.toStdString();
        EXPECT_TRUE(ajuda.out.startsWith(QStringLiteral("Usage: producao sql"))) << ajuda.out.toStdString();
    }
}

} // namespace
