#include "platform/serial/DeviceTable.h"

#include "platform/serial/PtyPair.h"

#include <gtest/gtest.h>

using serial::DeviceTable;

namespace {

TEST(DeviceTable, NomesCOMPelaTabelaPadrao)
{
    const DeviceTable t;
    const std::pair<const char *, const char *> casos[] = {
        {"COM1", "/dev/ttyS0"},     {"COM2", "/dev/ttyS1"},     {"COM3", "/dev/ttyUSB0"},
        {"COM4", "/dev/ttyUSB1"},   {"com12", "/dev/ttyUSB9"},  {"\\\\.\\COM12", "/dev/ttyUSB9"},
        {" COM7 ", "/dev/ttyUSB4"}, {"COM20", "/dev/ttyUSB17"},
    };
    for (const auto &[nome, caminho] : casos)
        EXPECT_EQ(t.resolve(QString::fromLatin1(nome)), QString::fromLatin1(caminho)) << nome;
    EXPECT_TRUE(t.resolve(QString()).isEmpty());
    EXPECT_TRUE(DeviceTable::defaultDevice(QStringLiteral("COM0")).isEmpty());
    EXPECT_TRUE(DeviceTable::defaultDevice(QStringLiteral("/dev/ttyS0")).isEmpty());
}

TEST(DeviceTable, ConfiguracaoSobrepoeATabela)
{
    DeviceTable t;
    t.setOverrides({{QStringLiteral("com5"), QStringLiteral("/dev/ttyACM0")},
                    {QStringLiteral("BALANCA"), QStringLiteral("/dev/ttyACM1")}});
    EXPECT_EQ(t.resolve(QStringLiteral("COM5")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(t.resolve(QStringLiteral("\\\\.\\COM5")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(t.resolve(QStringLiteral("balanca")), QStringLiteral("/dev/ttyACM1"));
    EXPECT_EQ(t.resolve(QStringLiteral("COM6")), QStringLiteral("/dev/ttyUSB3"));
}

TEST(DeviceTable, CaminhoEmMaiusculasEncontraODispositivo)
{
    const DeviceTable t;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_EQ(t.resolve(pty.slavePath().toUpper()), pty.slavePath());
    EXPECT_EQ(t.resolve(QStringLiteral("/DEV/NULL")), QStringLiteral("/dev/null"));
    EXPECT_EQ(t.resolve(QStringLiteral("NULL")), QStringLiteral("/dev/null"));
    EXPECT_EQ(t.resolve(QStringLiteral("/DEV/NAO-EXISTE")), QStringLiteral("/DEV/NAO-EXISTE"));
}

} // namespace
