#pragma once

#include "platform/db/SqlText.h"

// The text of the statements that keep separation lots and samples and
// record a box.
namespace ConsultasGravacao {

// The slaughter destination of the order item's sales order, with its lot
// and sampling rules and the item's quantity in kg.
const db::SqlText &Q_DestinoOP();
// A lot by id, or (id 0) the newest lot of the product on the day.
const db::SqlText &Q_LoteSeparacao();
// The product's newest pre-label of the day in a lot (of an order, or of
// any), with the totals of its lot.
const db::SqlText &Q_PreEtiqueta();
// A pre-label's sample marks while it sits in a lot of the day.
const db::SqlText &Q_PreEtiquetaEmLote();
const db::SqlText &Q_PreEtiquetaQtdAmostra();
// The day's orders of the product, line and destination whose lots are not
// finished, with the weight they still have to fill.
const db::SqlText &Q_BuscaOPAtiva();
const db::SqlText &Q_InsereLoteSeparacao();
const db::SqlText &Q_AlteraPreEtiqueta();
const db::SqlText &Q_InsereLoteEntrada();

const db::SqlText &UltimaSequenciaLoteDoDia();
const db::SqlText &FechaLoteSeparacao();
const db::SqlText &AtualizaLoteSeparacao();
const db::SqlText &ProximoLoteEntrada();
const db::SqlText &ProximaProducaoAutomatica();
// Quantity to produce of an order item and what its boxes already made.
const db::SqlText &QuantidadeProduzida();
const db::SqlText &ConcluiItem();

} // namespace ConsultasGravacao
