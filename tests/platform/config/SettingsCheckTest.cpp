/*
 * Writes small settings files with chosen contents and permissions and checks the list of problems
 * the settings checker reports for them. Each case states the severities and message fragments it
 * expects, in order, so a surplus or missing report fails as much as a wrong one. Other tests
 * cover paths that cannot be read, the example file shipped with the sources, and the lookup that
 * decides whether a group/key name is known.
 */
#include "platform/config/KnownKeys.h"
#include "platform/config/SettingsCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using config::SettingsProblem;
using Severity = SettingsProblem::Severity;

// One settings file to try: a label for failure output, its bytes, its permissions and the reports
// it must cause. An empty expected list means the file must pass without remark.
struct Caso {
    const char *nome;
    QByteArray texto;
    QFileDevice::Permissions modo;
    // Each problem expected, in order: its severity and a piece of its text.
    QList<std::pair<Severity, QString>> esperado;
};

// Mode 600, the base to which the cases add group or other bits.
constexpr QFileDevice::Permissions kDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

class SettingsCheckTest : public ::testing::Test {
protected:
    // Writes the text as producao.ini, the file name that the expected messages quote, and returns
    // its path. Permissions are set explicitly after writing, so the result does not depend on the
    // process's umask.
    QString escreve(const QByteArray &texto, QFileDevice::Permissions modo)
    {
        const QString caminho = m_dir.filePath(QStringLiteral("producao.ini"));
        // Starts from a new file each time, so neither the contents nor the mode of the previous
        // case carry over.
        QFile::remove(caminho);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        EXPECT_TRUE(QFile::setPermissions(caminho, modo));
        return caminho;
    }

    // Removed with all its files when the fixture is destroyed, so every test begins with an empty
    // folder.
    QTemporaryDir m_dir;
};

TEST_F(SettingsCheckTest, FileContentsAndModes)
{
    const Caso casos[] = {
        {"the example's sections with real values", QByteArray("; comment\n# other\n\n[database]\nrole_password=S3GRED0\n"
                    "[format]\ndecimal_separator=,\n[serial]\nCOM7=/dev/ttyUSB0\n[printers]\n"
                    "LPT1=/dev/usb/lp0\n[controllers]\nmax_connections = 4\n"),
         kDono, {}},
        {"a line that is no setting", QByteArray("[database]\nrole_password=x\nlisten 9100\n"), kDono,
         {{Severity::Error, QStringLiteral("producao.ini:3: \"listen 9100\" is not a setting")}}},
        {"an unclosed group", QByteArray("[database\nrole_password=x\n"), kDono,
         {{Severity::Error, QStringLiteral("producao.ini:1: a group header is written [name]")},
          {Severity::Warning, QStringLiteral("producao.ini:2: role_password is outside any [group]")}}},
        {"a misspelt key", QByteArray("[printing]\ntimeout_secs=5\n"), kDono,
         {{Severity::Warning, QStringLiteral("unknown setting timeout_secs in [printing]")}}},
        {"an unknown group", QByteArray("[scales]\nCOM1=/dev/ttyS0\n"), kDono,
         {{Severity::Warning, QStringLiteral("unknown setting COM1 in [scales]")}}},
        {"a key before any group", QByteArray("role_password=x\n"), kDono,
         {{Severity::Warning, QStringLiteral("role_password is outside any [group]")}}},
        {"the example's placeholder", QByteArray("[database]\nrole_password=CHANGE-ME\n"), kDono,
         {{Severity::Error, QStringLiteral("still the example's placeholder CHANGE-ME")}}},
        {"readable by others, with the password", QByteArray("[database]\nrole_password=x\n"),
         kDono | QFileDevice::ReadGroup | QFileDevice::ReadOther,
         {{Severity::Warning, QStringLiteral("may be read by other users and holds the role password; "
                                             "run: chmod 600")}}},
        {"readable by its group, for a service's user", QByteArray("[database]\nrole_password=x\n"),
         kDono | QFileDevice::ReadGroup, {}},
        {"writable by its group", QByteArray("[database]\nrole_password=x\n"),
         kDono | QFileDevice::ReadGroup | QFileDevice::WriteGroup,
         {{Severity::Warning, QStringLiteral("may be changed by other users and holds the role password")}}},
        {"writable by others, without the password", QByteArray("[format]\ndecimal_separator=.\n"),
         kDono | QFileDevice::ReadOther | QFileDevice::WriteOther,
         {{Severity::Warning, QStringLiteral("may be changed by other users; run: chmod 600")}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = escreve(c.texto, c.modo);
        const QList<SettingsProblem> problemas = config::checkSettingsFile(caminho, true);
        // Must stop the test on a mismatch, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(problemas.size(), c.esperado.size());
        for (qsizetype i = 0; i < problemas.size(); ++i) {
            EXPECT_EQ(problemas[i].severity, c.esperado[i].first);
            // Compares a fragment only, since the full message may also carry the temporary
            // folder's path.
            EXPECT_TRUE(problemas[i].message.contains(c.esperado[i].second))
                << problemas[i].message.toStdString();
        }
    }
}

TEST_F(SettingsCheckTest, AFileThatCannotBeRead)
{
    const QString ausente = m_dir.filePath(QStringLiteral("nada.ini"));
    // Missing: the defaults, unless the file was named on purpose.
    EXPECT_TRUE(config::checkSettingsFile(ausente, false).isEmpty());
    const QList<SettingsProblem> nomeado = config::checkSettingsFile(ausente, true);
    ASSERT_EQ(nomeado.size(), 1);
    EXPECT_EQ(nomeado[0].severity, Severity::Error);
    EXPECT_TRUE(nomeado[0].message.contains(QStringLiteral("does not exist (named by PRODUCAO_SETTINGS)")));

    // A folder is an error even with false as second argument, unlike a missing file, which passes
    // then.
    const QList<SettingsProblem> pasta = config::checkSettingsFile(m_dir.path(), false);
    ASSERT_EQ(pasta.size(), 1);
    EXPECT_EQ(pasta[0].severity, Severity::Error);
    EXPECT_TRUE(pasta[0].message.contains(QStringLiteral("is a folder")));

    // Has to stay below the checks that hold for any user: skipping leaves the test at once, and
    // root could open the file of the last check.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    // An empty permission set, mode 000, denies reading even to the owner.
    const QString fechado = escreve("[database]\nrole_password=x\n", {});
    const QList<SettingsProblem> ilegivel = config::checkSettingsFile(fechado, false);
    ASSERT_EQ(ilegivel.size(), 1);
    EXPECT_EQ(ilegivel[0].severity, Severity::Error);
    EXPECT_TRUE(ilegivel[0].message.startsWith(QStringLiteral("cannot read the settings file")));
}

// Ties the example file to the list of known keys: a key added to one and not to the other would
// give a second problem here.
TEST_F(SettingsCheckTest, TheExampleFileHoldsOnlyKnownKeysAndItsPlaceholder)
{
    // The macro is a string literal that the compiler joins with the rest, so the path does not
    // depend on the working directory.
    QFile exemplo(QStringLiteral(PRODUCAO_SOURCE_DIR "/config/producao.ini.example"));
    ASSERT_TRUE(exemplo.open(QIODevice::ReadOnly));
    // The example is checked as a copy with mode 600. Checked in place, the mode of the source
    // tree could add a permission warning of its own.
    const QList<SettingsProblem> problemas =
        config::checkSettingsFile(escreve(exemplo.readAll(), kDono), true);
    ASSERT_EQ(problemas.size(), 1);
    EXPECT_TRUE(problemas[0].message.contains(QStringLiteral("placeholder CHANGE-ME")))
        << problemas[0].message.toStdString();
}

// Names are written group/key and match without regard to case. The serial and printers groups
// accept free names, even one with a further slash, but not an empty one. A key without its group,
// or only the beginning of a known key, is unknown.
TEST(KnownKeysTest, ListedKeysAndFreeGroups)
{
    EXPECT_TRUE(config::isKnownKey(QStringLiteral("database/role_password")));
    EXPECT_TRUE(config::isKnownKey(QStringLiteral("Printing/Timeout_Seconds")));
    EXPECT_TRUE(config::isKnownKey(QStringLiteral("serial/COM12")));
    EXPECT_TRUE(config::isKnownKey(QStringLiteral("printers/expedicao/zebra")));
    EXPECT_FALSE(config::isKnownKey(QStringLiteral("serial/")));
    EXPECT_FALSE(config::isKnownKey(QStringLiteral("role_password")));
    EXPECT_FALSE(config::isKnownKey(QStringLiteral("database/role")));
}

} // namespace
