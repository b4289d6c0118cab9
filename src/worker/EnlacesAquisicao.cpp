#include "EnlacesAquisicao.h"

#include "base/ComoNumero.h"
#include "platform/net/TcpClient.h"

#include <memory>

Q_LOGGING_CATEGORY(lcAquisicao, "producao.worker.acquisition")

namespace aquisicao {

void registraErrosDoEnlace(net::TcpClient *cliente, QObject *contexto, const char *enlace)
{
    auto ultimo = std::make_shared<QString>();
    QObject::connect(cliente, &net::TcpClient::connected, contexto, [ultimo] { ultimo->clear(); });
    QObject::connect(cliente, &net::TcpClient::errorOccurred, contexto,
                     [ultimo, enlace](QAbstractSocket::SocketError, const QString &texto) {
                         if (texto == *ultimo)
                             return;
                         *ultimo = texto;
                         qCInfo(lcAquisicao) << enlace << texto;
                     });
}

QString avisoAbertura(const QString &erro)
{
    return QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro;
}

quint16 portaTcp(const core::Variant &v)
{
    const double n = comoNumero(v);
    return n >= 1 && n <= 65535 ? static_cast<quint16>(n) : 0;
}

} // namespace aquisicao
