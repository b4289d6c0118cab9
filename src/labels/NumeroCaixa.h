#pragma once

#include <QString>

struct TEtiqueta;

// The next box number for a label of the line etiqueta.idLinhaProducao:
// the company's box sequence in its numbering format, followed by the line's
// factory code when the company asks for it. The factory code read on the
// way replaces etiqueta.codigoFabricaCodBar. Never throws: any failure gives
// an empty number.
QString GerarNumeroCaixa(TEtiqueta &etiqueta, const QString &databaseName);
