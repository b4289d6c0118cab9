#pragma once

// What every test that runs the host program as a user starts from: a
// folder of its own, the settings file with the role password, the plant
// database's path in it, and producao run with a bounded wait.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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

    Saida run(const QStringList &args)
    {
        return executa(QStringLiteral(PRODUCAO_HOST_PATH), args, ambiente());
    }

    static Saida executa(const QString &programa, const QStringList &args, const QProcessEnvironment &env,
                         int prazoMs = 120000)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programa, args);
        EXPECT_TRUE(p.waitForFinished(prazoMs));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir m_dir;
    QString m_settings;
    QString m_dbFile;
};
