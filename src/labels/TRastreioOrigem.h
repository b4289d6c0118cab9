#pragma once

#include "platform/core/DateTime.h"

#include <QString>

// Totals of a traced receipt item: what was received and what has already
// been produced from it.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    core::DateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};
