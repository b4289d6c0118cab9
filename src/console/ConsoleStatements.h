#pragma once

#include <QStringList>

// Statements the production console opens itself.
namespace ConsoleStatements {

// Lines the operator may run: a fixed "TODAS" row and the active automated
// lines of the allowed companies assigned to the session's user.
QStringList Q_Empresa();

// Manual-exit process steps of a line (:ID_LINHA_PRODUCAO), in sequence.
QStringList Q_Processo();

// The production parameters of a company (:codigo_empresa).
QStringList Q_Parametros();

// The user's active automated "Aplipack" lines.
QStringList Q_ValidaTodasLinhasAplipack();

// The automation tag names of a workstation (:codigo_empresa, :estacao).
QStringList Q_ParametrosPLC();

// The grid's records with ids from :id_menor to :id_maior, newest first:
// boxes (automatic events with a known pre-label and product) and events
// without a pre-label. A page of the ids MainTableChaves found for a day and
// line; rows of other days or lines within the range are left out by the
// caller.
QStringList MainTable();

// The ids of the grid's records of one day (:data_criacao, midnight) and line
// (:id_linha_producao, 0 for every line), newest first.
QStringList MainTableChaves();

// Where the event table ends now: the position (MARCA) and id of the event
// written last; no row when the table is empty.
QStringList MainTableMarca();

// Every event from the position :marca on (that event included), in the
// order they were written: position (MARCA), id and whether it is one of the
// grid's records of the day and line of MainTableChaves (DA_GRADE, 1 or 0).
// Together with MainTableMarca, what a refresh of the grid reads to learn
// what was written since the last one, however the ids of concurrent
// writers interleave.
QStringList MainTableDesde();

// One event row (:id_producao_automatica).
QStringList RegistroProducao();

// The workstations that have parameters in a company (:codigo_empresa).
QStringList EstacoesParametrizadas();

} // namespace ConsoleStatements
