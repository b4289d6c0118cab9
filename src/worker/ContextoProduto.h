#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QString>

// The product and order a box is made for: set while the box's pre-label,
// product and order are resolved, and read when it is recorded and
// labelled. Parts of it carry over from box to box (the line of the last
// pre-label, the yield setting once read).
struct ContextoProduto {
    // The line and company of the box's pre-label.
    int vLinhaProducao = 0;
    core::Variant codigoEmpresaCaixa;
    QString Operacao;
    QString v_origem;
    QString Origem;
    core::Variant utiliza_rendimento;
    core::DateTime p_data;
    double generica = 0;
    double idioma_padrao = 0;
    double idioma = 0;
    double parametro_lote = 0;
    QString numero_lote;
    QString operacao_lote;
    QString sexo;
    double peso_minimo = 0;
    double peso_maximo = 0;
    double peca_minima = 0;
    double peca_maxima = 0;
    double tipo_movimento = 0;
    QString v_especieMovimento;
    QString v_especieReprocessamento;
    QString v_especieReclassificacao;
    bool producao = false;
    bool reprocessa = false;
    bool reimpressao = false;
    bool reclassifica = false;
    bool utilizaControlePC = false;
    double codigo_almoxarifado = 0;
    double layout_impressao = 0;
    bool validaPesoMinimoMaximo = false;
    double p_tara = 0;
    double p_pesoCarretilha = 0;
    double p_pesoGancheira = 0;
    double vTaraTotalRecipiente = 0;
    double peso_embalagem_externa = 0;
    double tara_embalagem = 0;
    double peso_embalagem_agregado = 0;
    double taraAgregada = 0;
    double vUtilizaEmbalagemPlastica = 0;
    double id_lote_anterior = 0;
    double p_quantidade = 0;
    // The order and item bound into the product details, and the details
    // the cycle checks: permite_peso_padrao, tipo_peso_padrao, peso_liquido,
    // variacao_peso_padrao_minimo/maximo, and the chosen order's
    // codigo_almoxarifado.
    core::Variant idTabelaPcp;
    core::Variant idItemTabelaPcp;
    double permitePesoPadrao = 0;
    QString tipoPesoPadrao;
    double pesoLiquidoPadrao = 0;
    double variacaoPesoPadraoMinimo = 0;
    double variacaoPesoPadraoMaximo = 0;
    core::Variant codigoAlmoxarifadoOrdem;
};
