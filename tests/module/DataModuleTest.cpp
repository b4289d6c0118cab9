/*
 * Exercises the library data module in three situations: opening its own database connection,
 * adopting an engine opened elsewhere, and finding or missing a translation file. Each test starts
 * from a new plant database in a temporary directory, with the process settings holding the role
 * password that database was created with. Those settings are shared state, so a test may replace
 * them before opening, and teardown puts back empty ones.
 */
#include "module/TDataModule_Library.h"

#include "base/Utilitarios.h"
#include "platform/config/Settings.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "plantdb/PlantDatabase.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.isValid());
        dbFile = dir.filePath(QStringLiteral("planta.db"));
        auto engine = plantdb::open(dbFile);
        plantdb::create(*engine, QStringLiteral("senha-certa"), false);
        config::Settings s;
        // Must equal the password given to create() above, or the self-opened connections in the
        // tests would be refused.
        s.set(QStringLiteral("database/role_password"), QStringLiteral("senha-certa"));
        config::setSettings(s);
    }
    void TearDown() override { config::setSettings(config::Settings()); }

    // Opens the module's connection by itself with the given parameters and
    // returns the company it set.
    int companyAfterSelfOpen(const QStringList &extra)
    {
        TDataModule_Library dm(dir.path());
        // The parameters have to be in place before open(), since the server name selects this
        // test's database file. Extra entries are appended after it.
        dm.Database1.setParams(QStringList{QStringLiteral("SERVER NAME=") + dbFile} + extra);
        dm.Database1.open();
        EXPECT_TRUE(dm.Database1.handle()->isRoleEnabled(QStringLiteral("ZAVRA_USER")));
        return BuscaEmpresaAtual().toInt();
    }

    QTemporaryDir dir;
    QString dbFile;
};

TEST_F(DataModuleTest, SelfOpenedConnectionSetsTheDefaultCompany)
{
    // Without the parameter the company is 1, a numeric value such as 12 is taken as given, and
    // text that is no number, such as "abc", gives 1 again.
    EXPECT_EQ(companyAfterSelfOpen({}), 1);
    EXPECT_EQ(companyAfterSelfOpen({QStringLiteral("DEFAULT COMPANY=12")}), 12);
    EXPECT_EQ(companyAfterSelfOpen({QStringLiteral("DEFAULT COMPANY=abc")}), 1);
}

TEST_F(DataModuleTest, WrongRolePasswordRefusesTheConnection)
{
    config::Settings s;
    s.set(QStringLiteral("database/role_password"), QStringLiteral("errada"));
    config::setSettings(s);
    TDataModule_Library dm(dir.path());
    dm.Database1.setParams({QStringLiteral("SERVER NAME=") + dbFile});
    try {
        dm.Database1.open();
        ADD_FAILURE() << "opened with a wrong role password";
    } catch (const db::Error &e) {
        // The error text may reach logs or the screen, so it must not repeat the password that was
        // tried.
        EXPECT_FALSE(e.message().contains(QLatin1String("errada"))) << "secret in the message";
    }
    EXPECT_FALSE(dm.Database1.connected());
}

TEST_F(DataModuleTest, AdoptingAHandleRunsNoConnectionSetUp)
{
    // Declared before the module so that it is destroyed after it; the module receives only a raw
    // pointer, and ownership stays here.
    auto engine = plantdb::open(dbFile);
    TDataModule_Library dm(dir.path());
    EXPECT_EQ(dm.Database1.params(), TDataModule_Library::designTimeParams());
    dm.Database1.setHandle(engine.get());
    EXPECT_FALSE(engine->isRoleEnabled(QStringLiteral("ZAVRA_USER")));
    // Zero, not the default of 1 that a self-opened connection sets, shows that the company step
    // did not run.
    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 0);
    EXPECT_EQ(dm.siLangDispatcher_Main.numOfLanguages(), 3);
    EXPECT_EQ(dm.siLangDispatcher_Main.languageName(3), QStringLiteral("English"));
    EXPECT_EQ(dm.siLangDispatcher_Main.activeLanguage(), 1);
}

TEST_F(DataModuleTest, LocalizerFollowsTheTranslationFile)
{
    {
        TDataModule_Library dm(dir.path());
        EXPECT_FALSE(dm.cxLocalizer.active());
    }
    QFile f(dir.filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[English]\ncxSGridNoDataInfoText=<No data>\n[Portuguese]\ncxSGridNoDataInfoText=<Sem dados>\n");
    // Closing flushes the buffered text to disk before the next module is constructed and looks
    // for the file.
    f.close();
    TDataModule_Library dm(dir.path());
    EXPECT_TRUE(dm.cxLocalizer.active());
    // Language 1 yields the Portuguese text although the English section comes first in the file,
    // so the number does not follow section order.
    EXPECT_EQ(dm.cxLocalizer.language(), 1);
    EXPECT_EQ(dm.cxLocalizer.translate(QStringLiteral("cxSGridNoDataInfoText"), QString()),
              QStringLiteral("<Sem dados>"));
}

} // namespace
