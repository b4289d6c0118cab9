#pragma once

// What every test that runs the host program as a user starts from: a
// folder of its own, the settings file with the role password, the plant
// database's path in it, producao run with a bounded wait, and the demo plant
// with every device on a free port of the test's own.

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <list>

struct Saida {
    int codigo = -1;
    QString out;
    QString err;
};

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = m_dir.filePath(QStringLiteral("producao.ini"));
        QFile f(m_settings);
        // As an installation keeps it: it holds the role password.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        f.write(QByteArray("[database]\nrole_password=segredo-de-teste\n") + maisConfiguracao());
        f.close();
        m_dbFile = m_dir.filePath(QStringLiteral("planta.db"));
    }

    // Settings a test needs besides the database's, appended to the file.
    virtual QByteArray maisConfiguracao() const { return {}; }

    // The test's settings, as the demo plant's client.
    virtual QProcessEnvironment ambiente() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), m_settings);
        env.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO"));
        return env;
    }

    // The test's settings, for the demo: its database at m_dbFile, its
    // stand-ins on free ports, the tag library of this build.
    QProcessEnvironment ambienteDemo() const
    {
        QProcessEnvironment env = HostFixture::ambiente();
        env.insert(QStringLiteral("PRODUCAO_DEMO_DB"), m_dbFile);
        env.insert(QStringLiteral("PRODUCAO_DEMO_BASE_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("PRODUCAO_TAG_LIBRARY"), QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
        env.remove(QStringLiteral("ClientName"));
        return env;
    }

    Saida run(const QStringList &args)
    {
        return executa(QStringLiteral(PRODUCAO_HOST_PATH), args, ambiente());
    }

    static Saida executa(const QString &programa, const QStringList &args,
                         const QProcessEnvironment &env, int prazoMs = 120000)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programa, args);
        EXPECT_TRUE(p.waitForFinished(prazoMs));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Ports nobody listens on now, each different. A test never uses the
    // demo's own ports (9100-9105): a demo, or a real label printer on 9100,
    // may be listening there.
    static QList<quint16> portasLivres(int quantas)
    {
        std::list<QTcpServer> abertos;
        QList<quint16> portas;
        for (int i = 0; i < quantas; ++i) {
            QTcpServer &s = abertos.emplace_back();
            EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
            portas.append(s.serverPort());
        }
        return portas;
    }

    // Where the demo plant's devices are for the test (all on 127.0.0.1).
    struct PortasDemo {
        quint16 impressora = 0;
        quint16 aplipack = 0;
        quint16 torfresma = 0;
        quint16 asuan = 0; // the "Asuan" line's tag server
        quint16 linhaLeitor = 0;
        quint16 balanca = 0;
    };

    // Creates the demo plant at m_dbFile and gives each of its devices a
    // free port: the lines' controllers, the workstation's label printer,
    // tag server and scale.
    PortasDemo criarPlantaDemo()
    {
        Saida init =
            executa(QStringLiteral(PRODUCAO_HOST_PATH),
                    {QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}, ambiente());
        EXPECT_EQ(init.codigo, 0) << init.err.toStdString();
        const QList<quint16> p = portasLivres(6);
        const PortasDemo portas{p[0], p[1], p[2], p[3], p[4], p[5]};
        std::shared_ptr<db::Engine> e = plantdb::open(m_dbFile);
        e->execNative(
            QStringLiteral(
                "UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET PORT_AUTOMATIZACAO = CASE "
                "ID_LINHA_PRODUCAO WHEN 1 THEN %1 WHEN 2 THEN %2 WHEN 3 THEN %3 ELSE %4 END;"
                "UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET PORTA_IMPRESSORA_1 = "
                "'socket://127.0.0.1:%5', PLC_TAG_SERVER = '127.0.0.1:%3';"
                "UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" SET IP_PORTA = %6;")
                .arg(portas.aplipack)
                .arg(portas.torfresma)
                .arg(portas.asuan)
                .arg(portas.linhaLeitor)
                .arg(portas.impressora)
                .arg(portas.balanca));
        // Nothing of the demo's own ports is left, whatever the demo adds.
        const auto restantes = e->queryNative(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM \"ZAVRA_PCP.LINHA_PRODUCAO\""
            "         WHERE PORT_AUTOMATIZACAO BETWEEN 9100 AND 9105)"
            "     + (SELECT COUNT(*) FROM \"ZAVRA_PCP.PARAMETRO_BALANCA\""
            "         WHERE PORTA_IMPRESSORA_1 GLOB '*:910[0-5]' OR PORTA_IMPRESSORA_2 GLOB "
            "'*:910[0-5]' OR PLC_TAG_SERVER GLOB '*:910[0-5]')"
            "     + (SELECT COUNT(*) FROM \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\""
            "         WHERE IP_PORTA BETWEEN 9100 AND 9105)"));
        EXPECT_EQ(restantes.first().first().toInt(), 0) << "a device left on a demo port";
        return portas;
    }

    // Runs statements through `producao sql`; fails the test when it fails.
    Saida executaSql(const QStringList &statements)
    {
        Saida r = executa(QStringLiteral(PRODUCAO_HOST_PATH),
                          QStringList{QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile} +
                              statements,
                          ambiente());
        EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
        return r;
    }

    QTemporaryDir m_dir;
    QString m_settings;
    QString m_dbFile;
};
