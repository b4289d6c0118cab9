#include "platform/tags/Library.h"

#include "support/AsuanSim.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using tags::Client;
using tags::Library;

namespace {

// The stand-in controller driven as a line drives it, through the tag client.
class AsuanSimTest : public ::testing::Test {
protected:
    void attach()
    {
        library = std::make_unique<Library>(QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
        connection = library->connect(AsuanSim::defaultMap(), sim.serverName(), true);
        ASSERT_GT(connection, 0) << library->lastError().toStdString();
        group = library->addGroup(connection, QString(), 0, 0.0f);
        handshake = library->addItem(connection, group, QStringLiteral("ESTEIRA.LEITURA_OK"));
        ident = library->addItem(connection, group, QStringLiteral("ESTEIRA.IDENTIFICADOR"));
        for (int i = 0; i < 32; ++i)
            data[i] =
                library->addItem(connection, group, QStringLiteral("ESTEIRA.DADOS[%1]").arg(i));
        ASSERT_GT(data[31], 0);
    }

    void say(int value)
    {
        ASSERT_TRUE(library->writeItem(connection, group, handshake, core::Variant::fromInt(value)));
    }

    // What the line would read now: the box string, or nothing without a box.
    QString box()
    {
        if (library->readItem(connection, group, ident).value.toInt() != 1)
            return QString();
        QString text;
        for (int item : data) {
            const int code = library->readItem(connection, group, item).value.toInt();
            if (code == 0)
                break;
            text += QChar(code);
        }
        return text;
    }

    // One box through the hand-over: taken, then done.
    void finishBox(int n)
    {
        say(0);
        ASSERT_TRUE(sim.waitForLine(QStringLiteral("taken %1").arg(n)));
        say(1);
        ASSERT_TRUE(sim.waitForLine(QStringLiteral("done %1").arg(n)));
    }

    AsuanSim sim;
    std::unique_ptr<Library> library;
    int connection = Client::kFailed;
    int group = Client::kFailed;
    int handshake = Client::kFailed;
    int ident = Client::kFailed;
    int data[32] = {};
};

TEST_F(AsuanSimTest, BoxesTypedOnStandardInputArePresentedInTurn)
{
    ASSERT_TRUE(sim.start());
    attach();
    say(1);
    EXPECT_EQ(box(), QString()) << "nothing typed yet";

    sim.send("0000234560000003011R1005%10500g\r\n");
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: 0000234560000003011R1005%10500g")));
    EXPECT_EQ(box(), QStringLiteral("0000234560000003011R1005%10500g"));

    // Lines typed meanwhile wait their turn; a line too long for 32 items
    // is dropped.
    sim.send("123456789012345678901234567890123\n\nSEGUNDA\nTERCEIRA\n");
    finishBox(1);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 2: SEGUNDA")));
    EXPECT_EQ(box(), QStringLiteral("SEGUNDA"));
    finishBox(2);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 3: TERCEIRA")));
    EXPECT_FALSE(sim.lines().join(QLatin1Char('\n')).contains(QStringLiteral("123456789")));
}

TEST_F(AsuanSimTest, AListFileIsPresentedAndRepeated)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("boxes.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CAIXA-A\n\nCAIXA-B\n");
    }
    ASSERT_TRUE(sim.start({QStringLiteral("--boxes"), list, QStringLiteral("--repeat")}));
    attach();
    say(1);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: CAIXA-A")));
    finishBox(1);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 2: CAIXA-B")));
    finishBox(2);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 3: CAIXA-A")));
    EXPECT_EQ(box(), QStringLiteral("CAIXA-A"));
}

TEST_F(AsuanSimTest, ALineThatStopsMidBoxTakesIt)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--box"), QStringLiteral("UM"), QStringLiteral("--box"),
                           QStringLiteral("DOIS")}));
    attach();
    say(1);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: UM")));
    // A line that is stopped writes 0; started again, it says 1.
    say(0);
    EXPECT_EQ(box(), QString());
    say(1);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 2: DOIS")));
}

TEST(AsuanSimStartTest, RefusesWhatItCannotServe)
{
    QTemporaryDir dir;
    const QString partial = dir.filePath(QStringLiteral("partial.ini"));
    {
        QFile f(partial);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[items]\nESTEIRA.LEITURA_OK = 98, int16\nESTEIRA.IDENTIFICADOR = 99, int16\n");
    }
    const struct {
        QStringList arguments;
        QString says;
    } cases[] = {
        {{QStringLiteral("--box"), QString(33, QLatin1Char('9'))},
         QStringLiteral("longer than 32")},
        {{QStringLiteral("--map"), partial}, QStringLiteral("ESTEIRA.DADOS[0]")},
        {{QStringLiteral("--map"), dir.filePath(QStringLiteral("none.ini"))},
         QStringLiteral("none.ini")},
        {{QStringLiteral("--ident"), QStringLiteral("X")}, QStringLiteral("no item X")},
        {{QStringLiteral("--pad"), QStringLiteral("256")}, QStringLiteral("--pad")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--map"), AsuanSim::defaultMap()};
        p.start(QStringLiteral(ASUAN_SIM_PATH), arguments + c.arguments);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(c.says))
            << p.readAllStandardError().toStdString();
    }
}

} // namespace
