#pragma once

#include <QString>

struct TEtiqueta;

// The database records that belong to a labelled box: the box itself with
// its automatic-production row, the reprocessed earlier box and the linked
// internal labels; the box's slaughter-lot shares; its shelf slot; the
// second-copy marks; the slaughter registry's printed marks.
//
// Each operation is one transaction on the job's database: it commits whole
// or, when it throws, leaves nothing behind. The transaction holds the
// database for the calling thread until it ends, so nothing inside waits for
// the user-interface thread. Errors are thrown; what they mean for the label
// is the worker's to decide.
class RegistrosEtiqueta {
public:
    RegistrosEtiqueta(TEtiqueta &etiqueta, const QString &databaseName);

    // Records the box in LOTE_ENTRADA under a new key (idLoteEntradaGerado),
    // marks a reprocessed earlier box, links the internal labels of
    // Q_EtiquetaInterna and, when asked, writes the automatic-production
    // row. The new key is cleared first, so that after a failure it names
    // no box.
    void GerarLoteEntrada();

    // Adds each slaughter lot's pieces to the box's shares, one transaction
    // per entry, in order. The entries' objects are released as they are
    // done and the list is emptied at the end; the list itself stays the
    // caller's.
    void AtualizarLoteAbate();

    // Gives the box (by its number) the next shelf slot of its area: the
    // product's shelves ("P") or the loose ones ("A").
    void AtualizarPrateleira();

    // Marks the box as a second copy and records why; DesmarcarSegundaVia
    // takes the mark back when the print failed (the record stays).
    void MarcarSegundaVia();
    void DesmarcarSegundaVia();

    // Marks the slaughter registry's carcass of the tag as printed, or as
    // printed again for a second copy.
    void AtualizarRegistroAbate();

private:
    TEtiqueta &m_etiqueta;
    QString m_databaseName;
};
