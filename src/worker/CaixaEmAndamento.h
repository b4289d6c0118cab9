#pragma once

#include "platform/core/Variant.h"

#include <QHash>
#include <QString>

// The box the worker is handling: what its source read, what the checks
// found and what its recording gave. Every box starts from a fresh one, so
// nothing of the box before can leak into it.
struct CaixaEmAndamento {
    // The box string as the source handed it.
    QString FRetorno;
    QString FCodigoProduto;
    QString FNumeroCaixa;
    QString FTemperatura;
    QString FTipoLinha;
    QString FPecas;
    QString FPeso;
    QString FSequencialProduto;
    // The box's error text; empty while every check passed.
    QString vERRO;
    // Net weight in kg as recorded, and the standard-weight check's bounds.
    double Peso_Gravar = 0;
    double vPesoPadraoReal = 0;
    double pesopadraoMinimo = 0;
    double pesopadraoMaximo = 0;
    double vIdProcesso = 0;
    double vIdLoteEntrada = 0;
    // The "Torfresma" connection the box came on; its replies go back
    // there. 0 for other sources.
    quint64 conexaoControlador = 0;
    // The number of the label of the box just recorded.
    QString numeroCaixaGerado;
    QString numero_op;
    core::Variant data_producao;
    core::Variant data_Validade;
    core::Variant data_abate;
    core::Variant data_impressa;
    bool layout_padrao = true;
    // The row of the box's product details (Q_DetalhesProduto) by column
    // name in upper case; empty while the details have no row. The box's
    // label reads its columns from here.
    QHash<QString, core::Variant> detalhesProduto;
};
