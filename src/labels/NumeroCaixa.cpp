/*
 * Draws a box number in two independent database steps. The first refreshes the factory code in
 * the label and may fail quietly; the second finds the line's company, reads its numbering
 * parameters and takes the next sequence value. The steps meet in codigoFabricaCodBar: if the
 * first fails, the second appends whatever code the label already held.
 */
#include "NumeroCaixa.h"

#include "base/FormatoNumerico.h"
#include "TEtiqueta.h"

#include "base/Utilitarios.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"

#include <cmath>

QString GerarNumeroCaixa(TEtiqueta &etiqueta, const QString &databaseName)
{
    const double linha = static_cast<double>(etiqueta.idLinhaProducao);
    try {
        db::Query q(databaseName);
        q.setSql(QStringList{QStringLiteral("select /*PRG #8214*/ codigo_fabrica"),
                             QStringLiteral("  from zavra_pcp.linha_producao"),
                             QStringLiteral(" where id_linha_producao = :id_linha_producao")});
        q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(linha);
        q.open();
        etiqueta.codigoFabricaCodBar = q.fieldByName(QStringLiteral("codigo_fabrica")).asString();
    } catch (const std::exception &) {
        // Without the line's factory code the number can still be drawn.
    }

    try {
        const core::Variant empresa = BuscaCampo(
            QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
            QStringLiteral("ID_LINHA_PRODUCAO"), QString(), core::Variant::fromDouble(linha));
        db::Query q(databaseName);
        q.setSql(QStringList{
            QStringLiteral("select /*PRG #8214*/ p.*"),
            QStringLiteral("  from zavra_pcp.parametro_numero_etiqueta p"),
            QStringLiteral("  join zavra_fis.empresa e on e.codigo_empresa = p.codigo_empresa"),
            QStringLiteral(" where p.codigo_empresa = :codigo_empresa")});
        q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa.toDouble());
        q.open();
        // Checked before the sequence is touched, so a company with no parameter row uses up no
        // box number.
        if (q.isEmpty())
            throw db::Error(QStringLiteral("parametro_numero_etiqueta"));
        const QString formato = q.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
        const bool imprimeEmpresa = q.fieldByName(QStringLiteral("imprime_empresa")).asFloat() == 1;

        const double sequencia = ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_NUMERO_CAIXA"));
        // With no format set, sequence 1234 and factory code 7 give 00001234, then 00001234007
        // when the company prints its code.
        QString numero =
            FormatarNumero(formato.isEmpty() ? QStringLiteral("00000000") : formato, sequencia);
        if (imprimeEmpresa) {
            double fabrica = 0;
            // A code that does not parse abandons the whole number instead of returning one
            // without its suffix; the catch below turns this into an empty string.
            if (!core::moduleFormat().parseFloat(etiqueta.codigoFabricaCodBar, fabrica))
                throw db::Error(
                    QStringLiteral("'%1' is not a valid number").arg(etiqueta.codigoFabricaCodBar));
            numero += FormatarNumero(QStringLiteral("000"), fabrica);
        }
        return numero;
    } catch (const std::exception &) {
        return {};
    }
}
