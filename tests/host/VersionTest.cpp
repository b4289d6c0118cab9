// What `producao --version` and `--help` say about the release and where an
// installation keeps its files. (The installed tree itself is checked by
// tests/install/installed-tree.sh.)

#include "HostFixture.h"

#include "plantdb/PlantSchema.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

class VersionTest : public HostFixture {};

TEST_F(VersionTest, VersionNamesTheReleaseAndThePlantSchemaWithoutSettingsOrDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("PRODUCAO_SETTINGS"), m_dir.filePath(QStringLiteral("nenhum.ini")));
    const Saida r = executa(QStringLiteral(PRODUCAO_HOST_PATH), {QStringLiteral("--version")}, env);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.out, QStringLiteral("producao %1\nplant schema version %2\n")
                         .arg(QStringLiteral(PRODUCAO_VERSION))
                         .arg(plantdb::PlantSchema::kVersion));
    EXPECT_EQ(r.err, QString());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("nenhum.ini"))));
}

TEST_F(VersionTest, HelpPointsAtTheExampleSettingsBesideTheBuild)
{
    const Saida r = run({QStringLiteral("--help")});
    EXPECT_EQ(r.codigo, 0);
    // The build keeps the data files where an installation does, relative
    // to its bin/.
    const QString example =
        QFileInfo(QStringLiteral(PRODUCAO_BINARY_DIR "/share/producao/producao.ini.example"))
            .canonicalFilePath();
    ASSERT_FALSE(example.isEmpty()) << "the build has no copy of the example settings";
    EXPECT_TRUE(r.out.contains(QStringLiteral("--version")) && r.out.contains(example))
        << r.out.toStdString();
}

} // namespace
