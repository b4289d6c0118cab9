/*
 * Turns a workstation's peripheral record into serial port settings, opens and closes devices, and
 * looks for the port on which a scale sends data. The settings functions take a port's present
 * settings and give back a changed copy, while the work of opening and closing a Dispositivo is
 * left to that class. Port detection runs TestaPortaBalanca on one name after another and ends in
 * GravaPortaSerialBalanca when the port found differs from the record. Nothing is kept between
 * calls: device and record come from the caller.
 */
#include "RotinasDispositivo.h"

#include "Dispositivo.h"
#include "platform/config/PrivateFolder.h"
#include "platform/db/Query.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "platform/serial/Device.h"
#include "platform/serial/Port.h"
#include "platform/ui/OperatorDialogs.h"

#include <QDebug>
#include <QDir>

namespace {

// ppNenhum leaves the switch by break, so it and a value outside the enumerators both end as no
// parity.
serial::Parity paridade(TParidadePeriferico p)
{
    switch (p) {
    case ppNenhum:
        break;
    case ppPar:
        return serial::Parity::Even;
    case ppImpar:
        return serial::Parity::Odd;
    case ppMarca:
        return serial::Parity::Mark;
    case ppEspaco:
        return serial::Parity::Space;
    }
    return serial::Parity::None;
}

// Writes into the caller's field instead of returning a value, because a value outside the
// enumerators has to leave the flow control as it was.
void controleFluxo(TControleFluxo c, serial::FlowControl &destino)
{
    switch (c) {
    case cfNenhum:
        destino = serial::FlowControl::None;
        break;
    case cfHardware:
        destino = serial::FlowControl::Hardware;
        break;
    case cfSoftware:
        destino = serial::FlowControl::Software;
        break;
    }
}

constexpr int kEsperaConexao = 600;
// One test of a silent port makes 31 reads with a wait of 4 each, so up to 124 in the time unit of
// Device::read. A detection without success tests the current port and 20 names, up to 21 x 124 =
// 2604, all on the calling thread; raise these values with that in mind.
constexpr int kTentativasLeitura = 31;
constexpr int kEsperaLeitura = 4;
constexpr qint64 kTamanhoLeitura = 1024;

} // namespace

QString PortaIndisponivel(const QString &nome)
{
    return QStringLiteral("Porta de Comunicação parametrizada \"") + nome +
           QStringLiteral("\" não existe ou está indisponível.");
}

QString PastaTemporaria()
{
    const QString base = QDir::tempPath();
    // With an empty base, filePath would give a path relative to the working directory, hence the
    // fixed absolute one.
    return config::privateFolder(base.isEmpty() ? QStringLiteral("/tmp/ZAVRA")
                                                : QDir(base).filePath(QStringLiteral("BREVANTA")));
}

bool PortaExiste(const QString &nome)
{
    return serial::Port::exists(nome);
}

serial::PortSettings ConfiguracaoPortaBalanca(serial::PortSettings atual,
                                              const TParametrizacaoPeriferico &registro)
{
    atual.portName = registro.PortaComunicacao;
    atual.setBaudRateFrom(registro.BitsSegundos, serial::PortSettings::scaleBaudRates());
    atual.setDataBitsFrom(registro.BitsDados);
    atual.setStopBitsFrom(registro.BitsParada);
    atual.parity = paridade(registro.Paridade);
    controleFluxo(registro.ControleFluxo, atual.flowControl);
    return atual;
}

// The reader has its own fields in the same record and its own list of rates, so a field without
// the Leitor suffix used here would apply the scale's value to the reader.
serial::PortSettings ConfiguracaoPortaLeitor(serial::PortSettings atual,
                                             const TParametrizacaoPeriferico &registro)
{
    atual.portName = registro.PortaComunicacaoLeitor;
    atual.setBaudRateFrom(registro.BitsSegundosLeitor, serial::PortSettings::readerBaudRates());
    atual.setDataBitsFrom(registro.BitsDadosLeitor);
    atual.setStopBitsFrom(registro.BitsParadaLeitor);
    atual.parity = paridade(registro.ParidadeLeitor);
    controleFluxo(registro.ControleFluxoLeitor, atual.flowControl);
    return atual;
}

bool ConectaBalanca(Dispositivo &dispositivo, const TParametrizacaoPeriferico &registro)
{
    return dispositivo.ConectaComoBalanca(registro);
}

bool ConectaLeitor(Dispositivo &porta, serial::PacketSplitter *divisor,
                   const TParametrizacaoPeriferico &registro)
{
    return porta.ConectaComoLeitor(registro, divisor);
}

// The overload is chosen by pointer type, so a bare nullptr is ambiguous and does not compile;
// pass a typed pointer. Only null is handled here, a device already closed is left to Desconecta.
void DesconectaDispositivo(Dispositivo *dispositivo)
{
    if (dispositivo)
        dispositivo->Desconecta();
}

void DesconectaDispositivo(net::TcpClient *cliente)
{
    if (cliente && cliente->isActive())
        cliente->close();
}

void DesconectaDispositivo(net::TcpServer *servidor)
{
    if (servidor && servidor->isActive())
        servidor->close();
}

void GravaConfiguracaoPorta(const serial::Device &porta, const QString &pasta, const QString &nome)
{
    try {
        // Kept inside the try so that a failure to get the temporary folder is also logged and
        // does not stop the closing of a port.
        const QString destino = pasta.trimmed().isEmpty() ? PastaTemporaria() : pasta;
        if (!porta.storeSettings(QDir(destino).filePath(nome)))
            qWarning().noquote() << "port settings not stored in" << QDir(destino).filePath(nome);
    } catch (const std::exception &e) {
        qWarning() << "port settings not stored:" << e.what();
    }
}

bool VerificaConexaoSocket(net::TcpClient &cliente)
{
    // The result of the wait is not used: whether the client is active afterwards decides.
    cliente.waitForConnected(kEsperaConexao);
    if (cliente.isActive())
        return true;
    ui::deviceWarning(
        PortaIndisponivel(cliente.host() + QLatin1Char(':') + QString::number(cliente.port())));
    return false;
}

QString TestaPortaBalanca(serial::Device &porta, const QString &nome)
{
    // Closed before the name changes, so that open() works on the new port; rate, parity and the
    // other settings stay those of the caller.
    porta.close();
    porta.setPortName(nome);
    if (!porta.open())
        return {};
    // Ends at the first bytes received, which may be a piece of a frame. The content is not
    // checked, so callers should only rely on the text being empty or not.
    for (int i = 0; i < kTentativasLeitura; ++i) {
        const QByteArray lido = porta.read(kTamanhoLeitura, kEsperaLeitura);
        if (!lido.isEmpty())
            return QString::fromLatin1(lido);
    }
    return {};
}

void DetectaPortaSerialBalanca(const TParametrizacaoPeriferico &registro, serial::Device &porta)
{
    if (registro.detectar_porta_serial != 1)
        return;
    // If the current port answers, nothing is searched or written, even when its name differs from
    // the one in the record.
    if (!TestaPortaBalanca(porta, porta.portName()).isEmpty())
        return;

    QString encontrada;
    // The loop ends at the first name that answers, and the test leaves porta open there. With a
    // scale on COM7, COM1 to COM6 are tried first, then COM7 ends the search.
    for (int i = 1; i <= 20 && encontrada.isEmpty(); ++i) {
        const QString nome = QStringLiteral("COM%1").arg(i);
        if (!TestaPortaBalanca(porta, nome).isEmpty())
            encontrada = nome;
    }
    if (encontrada.isEmpty()) {
        ui::deviceWarning(
            QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está "
                           "ligada e conectada na Estação de Trabalho!!"));
        return;
    }
    // Skips the database when the port of the record answered only at this second try. Errors of
    // the write pass through to the caller.
    if (encontrada != registro.PortaComunicacao)
        GravaPortaSerialBalanca(registro, encontrada);
}

void GravaPortaSerialBalanca(const TParametrizacaoPeriferico &registro, const QString &nome)
{
    if (nome.trimmed().isEmpty())
        return;
    db::Query q(QStringLiteral("data_base"));
    q.setSql(QStringList{
        QStringLiteral(" begin  "),
        QStringLiteral("   zavra_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                       ":p_id_parametro_balanca_item, :p_porta);"),
        QStringLiteral(" end; ")});
    // A null id is cleared, not converted, so that it does not go out as a number.
    if (registro.id_parametro_balanca_item.isNull())
        q.paramByName(QStringLiteral("p_id_parametro_balanca_item")).clear();
    else
        q.paramByName(QStringLiteral("p_id_parametro_balanca_item"))
            .setAsFloat(registro.id_parametro_balanca_item.toDouble());
    q.paramByName(QStringLiteral("p_porta")).setAsString(nome);
    q.execSql();
}
