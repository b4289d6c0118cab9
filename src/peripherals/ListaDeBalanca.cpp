/*
 * Builds the workstation's list of scale devices: a query gives one item for each distinct port,
 * and that item's parameters decide between a serial and a TCP device. The devices belong to the
 * given owner, and the list holds guarded pointers that turn null when a device is destroyed.
 */
#include "ListaDeBalanca.h"

#include "DispositivoSerial.h"
#include "DispositivoTcp.h"
#include "ParametrosPeriferico.h"
#include "base/NomeConexao.h"
#include "platform/db/Query.h"

#include <stdexcept>

void ListaDeBalanca::CriaListaBalanca(int codigoEmpresa, const QString &nomeEstacao, QObject *dono)
{
    if (m_criada)
        return;

    db::Query q(kDataBase);
    q.setSql(SqlListaBalanca());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(nomeEstacao);
    q.open();

    // Filled apart from the member, so that an exception midway leaves the list empty and m_criada
    // false, and a later call can try again.
    QList<QPointer<Dispositivo>> dispositivos;
    for (; !q.eof(); q.next()) {
        // The query returns the lowest item id of each port, so that item's parameters speak for
        // the others sharing the port.
        const int item = q.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger();
        const TParametrizacaoPeriferico parametro =
            CarregaParametrosPeriferico(codigoEmpresa, nomeEstacao, item);
        // Exact letters: anything else (a lower-case "s" included) adds nothing
        // and the following rows move up.
        if (parametro.balancaComunicacao == QLatin1String("S"))
            dispositivos.append(new DispositivoSerial(dono));
        else if (parametro.balancaComunicacao == QLatin1String("I"))
            dispositivos.append(new DispositivoTcp(dono));
    }
    m_dispositivos = dispositivos;
    m_criada = true;
}

Dispositivo *ListaDeBalanca::BalancaDaLista(int posicao) const
{
    // Checked here because QList::at only asserts its range, and a build without assertions would
    // read outside the list.
    if (posicao < 0 || posicao >= m_dispositivos.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(posicao) + ")");
    return m_dispositivos.at(posicao).data();
}
