#pragma once

#include "Esteira.h"

#include <QString>

// The running line's settings: its conveyor's supplier, read once as the
// worker is built, and what the line's row and its controller's tags say.
struct ConfiguracaoLinha {
    // The supplier as stored, and what it names.
    QString vEsteira;
    Esteira esteira = Esteira::LeitorBalanca;
    // Whether a rejected box gets its error pre-label; the line of each
    // box's pre-label says so again.
    int vImprimiEtiquetaErro = 0;
    int vLimite = 0;
    // The tags of "Asuan" lines.
    QString TagServer;
    QString TagIdent;
    QString TagRead;
    QString TagWrite;
    int QtdeTagLeitura = 31;
};
