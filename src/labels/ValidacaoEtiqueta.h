#pragma once

#include "TRastreioOrigem.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QString>

#include <functional>
#include <optional>

struct TEtiqueta;

// The checks a label passes before its box is recorded and printed: the
// traced raw material, the line's factory code, the order, lot, product,
// pieces, tare and weight, the order item's state, the product's language,
// the production and expiry dates, the order's start, the yield parameter
// and the balance of a traced receipt. They run in a fixed order and stop at
// the first that fails; its message goes to the operator. The current date
// of the checks is the server's, read once per validation.
//
// Runs on the label worker's thread; every statement runs on the job's
// database name. A generic order's item may be marked concluded on the way.
class ValidacaoEtiqueta {
public:
    // Shows a message to the operator with the alarm sound and returns when
    // it was closed.
    using Aviso = std::function<void(const QString &texto, qint32 tamanhoFonte)>;

    ValidacaoEtiqueta(const TEtiqueta &etiqueta, const QString &databaseName, Aviso aviso);

    // True when the label passed every check that applies to it.
    bool ValidarEtiqueta();

    // The totals of a traced receipt item; nothing while no box refers to it.
    std::optional<TRastreioOrigem>
    BuscarRastreioOrigem(const core::Variant &idRecepcaoItemRastreado) const;

    // Pieces of the order item's product that the raw material entered in
    // its order still allows.
    double QuantidadePcRestante() const;

private:
    void Reprovar(const QString &texto, qint32 tamanhoFonte);
    void ConferirPecasRastreadas();
    void ConferirDadosOrdem();
    void ConferirSituacaoItem();
    void ConcluirItemGenerico();
    void ConferirIdiomaEPeso();
    void ConferirDataProducao();
    void ConferirOrdemIniciada();
    void ConferirRendimento();
    void ConferirSaldoRastreio();

    const TEtiqueta &m_etiqueta;
    QString m_databaseName;
    Aviso m_aviso;
    core::DateTime m_agora;
    bool m_valida = true;
};
