#pragma once

#include "platform/core/Variant.h"

#include <QLoggingCategory>
#include <QString>

#include <chrono>

namespace net {
class TcpClient;
} // namespace net
class QObject;

// What the box sources share: their log, how they log a link that keeps
// failing, the set-up's warning for a link that cannot be opened, and the
// numbers they read from the line's row.

Q_DECLARE_LOGGING_CATEGORY(lcAquisicao)

namespace aquisicao {

// The set-up has always paused between closing a socket and opening it.
inline constexpr unsigned long kPausaReabertura = 250;
// A waiter wakes this often even when nothing happens; it only looks again.
inline constexpr std::chrono::minutes kEsperaMaxima(1);

// Logs the errors of a link that is retried every second while its peer is
// away: each error once, and again once the link was back in between, so an
// absent device does not write a line a second for hours.
void registraErrosDoEnlace(net::TcpClient *cliente, QObject *contexto, const char *enlace);

// The warning for a link the set-up could not open.
QString avisoAbertura(const QString &erro);

// A TCP port of the line's row; 0 (refused when opening) when the value is
// no port number.
quint16 portaTcp(const core::Variant &v);

} // namespace aquisicao
