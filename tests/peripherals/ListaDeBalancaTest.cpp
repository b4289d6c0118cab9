#include "peripherals/ListaDeBalanca.h"

#include "peripherals/DispositivoSerial.h"
#include "peripherals/DispositivoTcp.h"
#include "peripherals/EstacaoFixture.h"
#include "platform/serial/Port.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ListaDeBalancaTest : public EstacaoFixture {
protected:
    // A scale on a serial port of the system's own.
    static bool naPortaSerial(Dispositivo *dispositivo)
    {
        auto *naSerial = qobject_cast<DispositivoSerial *>(dispositivo);
        return naSerial && qobject_cast<serial::Port *>(&naSerial->porta());
    }

    QObject dono;
};

TEST_F(ListaDeBalancaTest, EstacaoSemItensDaListaVazia)
{
    estacao(1, QStringLiteral("EST1"), {c("PORTA", s(QStringLiteral("COM1")))});
    ListaDeBalanca lista;
    lista.CriaListaBalanca(1, QStringLiteral("EST1"), &dono);
    EXPECT_TRUE(lista.criada());
    EXPECT_EQ(lista.count(), 0);
    EXPECT_THROW(lista.BalancaDaLista(0), std::out_of_range);
}

TEST_F(ListaDeBalancaTest, UmDispositivoPorPortaDoTipoDoMenorItem)
{
    estacao(1, QStringLiteral("EST1"));
    item(21, 1, {c("PORTA", s(QStringLiteral("COM3"))), c("COMUNICACAO", s(QStringLiteral("I")))});
    item(20, 1, {c("PORTA", s(QStringLiteral("COM3"))), c("COMUNICACAO", s(QStringLiteral("S")))});
    item(30, 1, {c("IP", s(QStringLiteral("10.0.0.5"))), c("COMUNICACAO", s(QStringLiteral("I")))});
    ListaDeBalanca lista;
    lista.CriaListaBalanca(1, QStringLiteral("EST1"), &dono);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_TRUE(naPortaSerial(lista.BalancaDaLista(0)));
    EXPECT_NE(qobject_cast<DispositivoTcp *>(lista.BalancaDaLista(1)), nullptr);
    EXPECT_EQ(lista.BalancaDaLista(0)->parent(), &dono);
    EXPECT_THROW(lista.BalancaDaLista(2), std::out_of_range);
    EXPECT_THROW(lista.BalancaDaLista(-1), std::out_of_range);
}

TEST_F(ListaDeBalancaTest, ComunicacaoDesconhecidaNaoOcupaPosicao)
{
    estacao(1, QStringLiteral("EST1"));
    item(10, 1, {c("PORTA", s(QStringLiteral("COM1"))), c("COMUNICACAO", s(QStringLiteral("s")))});
    item(11, 1, {c("PORTA", s(QStringLiteral("COM2"))), c("COMUNICACAO", s(QStringLiteral("I")))});
    item(12, 1, {c("PORTA", s(QStringLiteral("COM3"))), c("COMUNICACAO", s(QStringLiteral("S")))});
    ListaDeBalanca lista;
    lista.CriaListaBalanca(1, QStringLiteral("EST1"), &dono);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_NE(qobject_cast<DispositivoTcp *>(lista.BalancaDaLista(0)), nullptr);
    EXPECT_TRUE(naPortaSerial(lista.BalancaDaLista(1)));
}

TEST_F(ListaDeBalancaTest, CriadaUmaVezSo)
{
    estacao(1, QStringLiteral("EST1"));
    item(10, 1, {c("PORTA", s(QStringLiteral("COM1"))), c("COMUNICACAO", s(QStringLiteral("S")))});
    ListaDeBalanca lista;
    lista.CriaListaBalanca(1, QStringLiteral("EST1"), &dono);
    Dispositivo *primeiro = lista.BalancaDaLista(0);
    item(11, 1, {c("PORTA", s(QStringLiteral("COM2"))), c("COMUNICACAO", s(QStringLiteral("S")))});
    lista.CriaListaBalanca(1, QStringLiteral("EST1"), &dono);
    EXPECT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.BalancaDaLista(0), primeiro);

    // A copy refers to the same devices, which stay the owner's.
    const ListaDeBalanca copia = lista;
    EXPECT_EQ(copia.BalancaDaLista(0), primeiro);
    delete primeiro;
    EXPECT_EQ(copia.BalancaDaLista(0), nullptr);
}

} // namespace
