#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QString>
#include <QStringList>

// Loading a workstation's peripheral parameters from the plant database, and
// the workstation statements that the console and the line worker open.

// The parameters of one workstation (company and station name) with one of
// its scale items; item 0 stands for the station's default item. A station
// without a parameter row gives the initial record (Parametrizado false).
// Database errors are raised unchanged.
TParametrizacaoPeriferico CarregaParametrosPeriferico(int codigoEmpresa, const QString &nomeEstacao,
                                                      int itemBalanca);

// Text of a parameter row's parity / flow-control column, compared after
// upper-casing: NENHUM, PAR, ÍMPAR, MARCA (anything else is space parity);
// NENHUM, HARDWARE, SOFTWARE (anything else is none).
TParidadePeriferico ParidadeDoTexto(const QString &texto);
TControleFluxo ControleFluxoDoTexto(const QString &texto);

// Statement of CarregaParametrosPeriferico, parameters NOME_ESTACAO,
// CODIGO_EMPRESA and ITEM_BALANCA: for a given item, or (itemBalanca 0) for
// the station's default items.
QStringList SqlCarregaParametrosPeriferico(int itemBalanca);

// Q_ListaBalanca, parameters CODIGO_EMPRESA and NOME_ESTACAO: one row per
// distinct port of the station's scale items (INDICE from 0, PORTA, the
// lowest ID_PARAMETRO_BALANCA_ITEM of that port), ordered by port with the
// items without a port last.
QStringList SqlListaBalanca();

// Q_Balanca, parameters CODIGO_EMPRESA and NOME_ESTACAO: the station's
// default scale items with their model, and INDICE, the position of the
// item's port (or address) among the station's ports.
QStringList SqlBalanca();

// Q_ParametrosProducao, parameters NOME_ESTACAO and CODIGO_EMPRESA: the
// parameters of the station's default item, label printer ports included.
QStringList SqlParametrosProducao();
