#pragma once

#include <QString>

// Delivery of a finished label text.

// Sends a text to a printer target: "GENERIC" in any letter case goes raw to
// the installed printer whose name contains "Generic"; "TSPRN" prints it
// through the default printer's driver; anything else is a printer name as
// print::PrinterTable resolves it (LPTn, COMn, \\server\printer through the
// settings, a device, a file the settings name, "socket://host:port", a CUPS
// destination). The text goes in UTF-8 followed by CR LF. A blank text sends
// nothing. Every failure, an unknown name, an ordinary file the settings do
// not name, a network printer that resets the connection or does not take
// the whole label within the time-out included, is thrown as db::Error
// "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviarTextoPorta(const QString &texto, const QString &porta);

// Makes current the first installed printer whose name contains filtro
// (letter case ignored; none matching keeps the current one) and sends the
// text to it unchanged as a raw job. Reports nothing.
void EnviarTextoImpressora(const QString &filtro, const QString &texto);
