#pragma once

#include <QStringList>

// The text of the statements that find a box's production order and load
// its product.
namespace ConsultasOrdem {

// The company's default order and the orders programmed for the day, with
// an item of the product on the line, default order first.
QStringList Q_OrdemProducaoDefault();
// The open orders of the line with an item of the product, in priority
// order, visible in the current shift.
QStringList Q_Prioridade_OP();
// The candidate orders (key list 9) with the item of the product to
// produce, in order priority.
QStringList Q_OrdemProducao();
// The product with the item of the chosen order.
QStringList Q_DetalhesProduto();
// Packaging and tare of the product.
QStringList Q_Tara();
// Pieces of the product the raw material of the item's order still allows.
QStringList Q_ValidarEtiqueta();
// Situation, produced quantity and process of an order item.
QStringList SituacaoItem();
// Piece control of the sales order's slaughter destination, or of the first
// domestic-market destination.
QStringList ControlePecaPorOrdemVenda();
QStringList ControlePecaMercadoInterno();

} // namespace ConsultasOrdem
