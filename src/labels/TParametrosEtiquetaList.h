#pragma once

#include "TParametrosEtiqueta.h"

#include <QString>

#include <memory>
#include <vector>

// The bind parameters of a template layout, in the order they were added.
// The list owns its entries.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList &) = delete;
    TParametrosEtiquetaList &operator=(const TParametrosEtiquetaList &) = delete;
    TParametrosEtiquetaList(TParametrosEtiquetaList &&) = default;
    TParametrosEtiquetaList &operator=(TParametrosEtiquetaList &&) = default;

    // Takes the entry and returns its index.
    int Add(std::unique_ptr<TParametrosEtiqueta> value);
    PParametrosEtiqueta Get(int index) const;
    PParametrosEtiqueta Items(int index) const { return Get(index); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // The first entry whose name equals ParamName after upper-casing both, or null.
    PParametrosEtiqueta GetParam(const QString &ParamName) const;
    PParametrosEtiqueta Params(const QString &ParamName) const { return GetParam(ParamName); }

    // Prints the template layout idLayout once for every row of its data
    // query (sqlFixa replaces the layout's own query when not empty) and sends
    // each label to porta. resolucao "1", "2" or "3" picks the 203, 300 or
    // 600 dpi template; empty reads the station's printer resolution. Every
    // problem is thrown as db::Error with the text the operator reads.
    bool ImprimirEtiquetaZPL(const QString &porta, const QString &sqlFixa, const QString &resolucao,
                             double idLayout) const;

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_items;
};
