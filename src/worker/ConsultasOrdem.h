#pragma once

#include "platform/db/SqlText.h"

// The text of the statements that find a box's production order and load
// its product.
namespace ConsultasOrdem {

// The company's default order and the orders programmed for the day, with
// an item of the product on the line, default order first.
const db::SqlText &Q_OrdemProducaoDefault();
// The open orders of the line with an item of the product, in priority
// order, visible in the current shift.
const db::SqlText &Q_Prioridade_OP();
// The candidate orders (key list 9) with the item of the product to
// produce, in order priority.
const db::SqlText &Q_OrdemProducao();
// The product with the item of the chosen order.
const db::SqlText &Q_DetalhesProduto();
// Packaging and tare of the product.
const db::SqlText &Q_Tara();
// Pieces of the product the raw material of the item's order still allows.
const db::SqlText &Q_ValidarEtiqueta();
// Situation, produced quantity and process of an order item.
const db::SqlText &SituacaoItem();
// Piece control of the sales order's slaughter destination, or of the first
// domestic-market destination.
const db::SqlText &ControlePecaPorOrdemVenda();
const db::SqlText &ControlePecaMercadoInterno();

} // namespace ConsultasOrdem
