// The line's event rows in zavra_pcp.producao_automatica for boxes that were
// not recorded and for failures of the worker itself.

#include "ConsoleLinha.h"
#include "ConsultasLinha.h"
#include "ErrosProducao.h"
#include "TThreadLeitura.h"

namespace {

db::Variant numeroOuNulo(double v, bool nulo)
{
    return nulo ? db::Variant() : db::Variant::fromDouble(v);
}

} // namespace

double TThreadLeitura::GravaErroProducao(VarianteErro variante, const db::Variant &linha)
{
    Q_Aux.close();
    Q_Aux.setSql(ConsultasLinha::ProximaProducaoAutomatica());
    Q_Aux.open();
    const double id = Q_Aux.field(0).value().toDouble();

    db::Query &q = Q_InsereProducao_Automatica;
    auto param = [&q](const char *nome) -> db::Param & {
        return q.paramByName(QString::fromLatin1(nome));
    };
    param("id_producao_automatica").setAsFloat(id);
    param("mensagem_erro").setAsString(vERRO);
    if (variante == VarianteErro::Construcao) {
        // Only the line and the message: the rest keeps what it was bound to.
        param("id_linha_producao").setValue(linha);
        q.execSql();
        return id;
    }

    bool ok = false;
    const double preEtiqueta = FNumeroCaixa.trimmed().toDouble(&ok);
    const bool semPreEtiqueta =
        !ok || FNumeroCaixa.trimmed().isEmpty() ||
        (variante == VarianteErro::CaixaRejeitada && vERRO == ErrosProducao::texto(4));
    param("id_linha_producao")
        .setValue(numeroOuNulo(vLinhaProducao,
                               variante == VarianteErro::CaixaRejeitada && vLinhaProducao == 0));
    param("id_pre_etiqueta").setValue(numeroOuNulo(preEtiqueta, semPreEtiqueta));
    param("id_lote_entrada").setValue(numeroOuNulo(vIdLoteEntrada, vIdLoteEntrada <= 0));
    param("data_producao").setValue(data_producao);
    param("string_plc").setAsString(FRetorno);
    if (variante == VarianteErro::FalhaNaEtiqueta)
        param("mensagem_erro").setAsString(ErrosProducao::texto(9992));
    if (variante == VarianteErro::CaixaRejeitada)
        param("id_tabela_pcp")
            .setValue(numero_op.isEmpty() ? db::Variant() : db::Variant::fromString(numero_op));
    q.execSql();
    return id;
}
