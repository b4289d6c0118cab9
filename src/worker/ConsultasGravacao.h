#pragma once

#include <QStringList>

// The text of the statements that keep separation lots and samples and
// record a box.
namespace ConsultasGravacao {

// The slaughter destination of the order item's sales order, with its lot
// and sampling rules and the item's quantity in kg.
QStringList Q_DestinoOP();
// A lot by id, or (id 0) the newest lot of the product on the day.
QStringList Q_LoteSeparacao();
// The product's newest pre-label of the day in a lot (of an order, or of
// any), with the totals of its lot.
QStringList Q_PreEtiqueta();
// A pre-label's sample marks while it sits in a lot of the day.
QStringList Q_PreEtiquetaEmLote();
QStringList Q_PreEtiquetaQtdAmostra();
// The day's orders of the product, line and destination whose lots are not
// finished, with the weight they still have to fill.
QStringList Q_BuscaOPAtiva();
QStringList Q_InsereLoteSeparacao();
QStringList Q_AlteraPreEtiqueta();
QStringList Q_InsereLoteEntrada();

QStringList UltimaSequenciaLoteDoDia();
QStringList FechaLoteSeparacao();
QStringList AtualizaLoteSeparacao();
QStringList ProximoLoteEntrada();
QStringList ProximaProducaoAutomatica();
// Quantity to produce of an order item and what its boxes already made.
QStringList QuantidadeProduzida();
QStringList ConcluiItem();

} // namespace ConsultasGravacao
