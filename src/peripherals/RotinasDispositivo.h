#pragma once

#include "TParametrizacaoPeriferico.h"
#include "platform/serial/PortSettings.h"

#include <QString>

namespace serial {
class Device;
class PacketSplitter;
} // namespace serial
namespace net {
class TcpClient;
class TcpServer;
} // namespace net
class Dispositivo;

// Opening, checking, closing and remembering the line's serial ports and TCP
// devices. Everything here runs on the user-interface thread while the line
// worker is being set up or torn down. Problems with a device are told to
// the operator as warnings and the routine returns; none of them raises,
// except the database errors of GravaPortaSerialBalanca.

// File in PastaTemporaria() holding the basic settings of the last serial
// port closed, read back on a workstation without parameters.
inline const QString kArquivoConfiguracaoPorta = QStringLiteral("PORT.INI");

// The module's temporary folder (created when missing), ending in a
// separator: BREVANTA in the system's temporary folder when that is private
// to this user, else a folder of the user's own (config::privateFolder).
QString PastaTemporaria();

// The warning for a port (or address:port) of the parameters that is
// missing or taken.
QString PortaIndisponivel(const QString &nome);

// Whether the serial device can be opened, exclusively, right now.
bool PortaExiste(const QString &nome);

// The port's settings as the scale's / the reader's parameters set them:
// port name, the rate when it is in that device's list, data bits when
// 5 to 8, stop bits, parity and known flow controls.
serial::PortSettings ConfiguracaoPortaBalanca(serial::PortSettings atual,
                                              const TParametrizacaoPeriferico &registro);
serial::PortSettings ConfiguracaoPortaLeitor(serial::PortSettings atual,
                                             const TParametrizacaoPeriferico &registro);

// Opens the scale: a serial port with the scale's settings (or, without
// parameters, those remembered in PORT.INI), or a TCP client to the scale's
// address. True only when a serial port was opened; a TCP client is checked
// afterwards with VerificaConexaoSocket.
bool ConectaBalanca(Dispositivo &dispositivo, const TParametrizacaoPeriferico &registro);

// Opens the bar-code reader's serial port and attaches the packet splitter
// with the reader's start and stop strings. A reader on anything but a
// serial port is an unknown device.
bool ConectaLeitor(Dispositivo &porta, serial::PacketSplitter *divisor,
                   const TParametrizacaoPeriferico &registro);

// Closes a reader or scale (a serial port remembers its settings in PORT.INI
// first), or a controller's TCP client or server. Closed devices and null
// are left alone; never throws.
void DesconectaDispositivo(Dispositivo *dispositivo);
void DesconectaDispositivo(net::TcpClient *cliente);
void DesconectaDispositivo(net::TcpServer *servidor);

// Stores the port's settings into pasta + nome (PastaTemporaria when pasta
// is blank); a failure is ignored.
void GravaConfiguracaoPorta(const serial::Device &porta, const QString &pasta, const QString &nome);

// Gives a TCP client that was just opened time to connect, letting the
// event loop run; warns when it is not active afterwards.
bool VerificaConexaoSocket(net::TcpClient &cliente);

// Reopens the port under the given name and reads for a short while; the
// text the device sent, empty when it sent nothing or could not be opened.
// The port stays open under that name.
QString TestaPortaBalanca(serial::Device &porta, const QString &nome);

// When the scale item asks for it, finds the port the scale answers on (its
// current one, else COM1 to COM20) and records a new one in the item.
void DetectaPortaSerialBalanca(const TParametrizacaoPeriferico &registro, serial::Device &porta);

// Records the scale item's serial port in the plant database.
void GravaPortaSerialBalanca(const TParametrizacaoPeriferico &registro, const QString &nome);
