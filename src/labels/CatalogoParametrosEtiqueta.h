#pragma once

#include "TParametrosEtiquetaList.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

struct TEtiqueta;
namespace db {
class Query;
}

// The parameters a label's data query may use, with the value each takes
// from the label record. A parameter is supplied only when the query names
// it as a bind parameter.

// The parameters of a template layout whose own data query is sqlLayout:
// catalogue entries in catalogue order, then the additional parameters of
// internal labels (name, value).
std::unique_ptr<TParametrosEtiquetaList>
ColetarParametrosModelo(const TEtiqueta &etiqueta, int quantidadeEtiquetasInternas,
                        const QString &sqlLayout,
                        const QList<QPair<QString, QString>> &parametrosAdicionais);

// Binds the export-layout catalogue to the parameters of consulta.
void VincularParametrosExportacao(db::Query &consulta, const TEtiqueta &etiqueta);
