/*
 * Writes the database records that go with a label: the entry lot, its slaughter lot shares, its
 * shelf slot, the second-copy marks and the slaughter register. The methods work on the same
 * m_etiqueta. GerarLoteEntrada leaves the new lot's key in idLoteEntradaGerado, and
 * AtualizarLoteAbate hangs its rows on that key, so it has to come later; AtualizarPrateleira
 * looks the lot up by box number and needs its row to exist. Steps with several statements run
 * through emTransacao, and the caller's data set is touched only on the interface thread, outside
 * those transactions.
 */
#include "RegistrosEtiqueta.h"

#include "base/FormatoNumerico.h"
#include "SincronizacaoInterface.h"
#include "TEtiqueta.h"

#include "base/Utilitarios.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Runs fn as one transaction of the named database on this thread; other
// threads' statements wait until it has committed or rolled back.
void emTransacao(const QString &databaseName, const std::function<void()> &fn)
{
    db::Database *database = db::Database::find(databaseName);
    // An unknown name throws before fn is called, so none of its statements runs outside a
    // transaction.
    if (!database)
        throw db::Error(QStringLiteral("Unknown database: %1").arg(databaseName));
    database->engine().transaction(fn);
}

// For columns where zero means that there is no value: 0 is stored as null, while 0.5 stays 0.5.
core::Variant nuloSeZero(double valor)
{
    return valor == 0 ? core::Variant() : core::Variant::fromDouble(valor);
}

// The same rule for a value that may already be null. Only a value that reports itself numeric is
// compared with zero, so anything else is returned unchanged and is never forced through a number
// conversion.
core::Variant nuloSeZero(const core::Variant &valor)
{
    if (valor.isNull() || (valor.isNumeric() && valor.toDouble() == 0))
        return {};
    return valor;
}

// Null has to be tested first, otherwise an absent date would go through toDateTime and be stored
// as some date. Other values are rebuilt as date-times, so the parameter gets that type whatever
// the label held.
core::Variant comoData(const core::Variant &valor)
{
    return valor.isNull() ? core::Variant() : core::Variant::fromDateTime(valor.toDateTime());
}

// Null stays null instead of becoming a text; other values are bound as strings whatever type they
// had.
core::Variant comoTexto(const core::Variant &valor)
{
    return valor.isNull() ? core::Variant()
                          : core::Variant::fromString(valor.toString(), core::VarType::String);
}

// The rows of the caller's internal-label data set, read on the interface
// thread where the data set lives; nothing when it is absent or closed.
std::optional<QList<core::Variant>> etiquetasInternas(db::Query *q)
{
    // The optional keeps two cases apart: no value means there is no open data set to read, an
    // empty list means it is open but has no rows. GerarLoteEntrada reopens the data set only in
    // the second case or when there are rows.
    std::optional<QList<core::Variant>> ids;
    if (!q)
        return ids;
    // The lambda fills the local ids by reference, so this relies on the call returning only after
    // the lambda has run.
    SincronizarComInterface([q, &ids] {
        if (!q->active())
            return;
        // Created before the loop so that an open data set without rows still gives a list.
        ids.emplace();
        // The walk moves the data set's own cursor and leaves it at the end.
        for (q->first(); !q->eof(); q->next())
            ids->append(q->fieldByName(QStringLiteral("ID")).value());
    });
    return ids;
}

// Cancels the box that a reprocessed one replaces. It opens no transaction of its own:
// GerarLoteEntrada calls it inside its transaction, so the mark and the stock movement stand or
// fall with the new lot.
void reprocessarCaixaAnterior(const QString &databaseName, const core::Variant &idLoteAnterior)
{
    db::Query anterior(databaseName);
    // The left joins keep the lot even when its product or material has no row. The warehouse is
    // the lot's own when it has one, otherwise the material's.
    anterior.setSql(QStringList{
        QStringLiteral("select /*PRG #8214*/ l.id_lote_entrada, l.sequencial_produto,"),
        QStringLiteral("       nvl(l.codigo_almoxarifado, m.codigo_almoxarifado) "
                       "codigo_almoxarifado,"),
        QStringLiteral("       l.numero_caixa, l.data_producao, l.peso, l.tipo_movimento,"),
        QStringLiteral("       l.especie_movimento"),
        QStringLiteral("  from zavra_pcp.lote_entrada l"),
        QStringLiteral(
            "  left join zavra_ven.produto p on p.sequencial_produto = l.sequencial_produto"),
        QStringLiteral("  left join zavra_mat.material m on m.codigo_material = p.codigo_material"),
        QStringLiteral(" where l.id_lote_entrada = :id_lote_entrada")});
    anterior.paramByName(QStringLiteral("id_lote_entrada")).setValue(idLoteAnterior);
    anterior.open();
    // A key that matches no lot, which includes a null key because SQL equality with null is never
    // true, leaves nothing to cancel. The new lot is still recorded.
    if (anterior.isEmpty())
        return;
    auto campo = [&anterior](const char *nome) {
        return anterior.fieldByName(QLatin1String(nome)).value();
    };

    db::Query marca(databaseName);
    marca.setSql(QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.lote_entrada"),
                             QStringLiteral("   set reprocessamento = 1, cancelado = 1"),
                             QStringLiteral(" where id_lote_entrada = :id_lote_entrada")});
    marca.paramByName(QStringLiteral("id_lote_entrada")).setValue(campo("id_lote_entrada"));
    marca.execSql();

    // The earlier box leaves the stock: an outgoing movement of its lot.
    db::Query conta(databaseName);
    // The lot key stands twice in this block, as the first argument and again before the movement
    // type; it is set once, by name.
    conta.setSql(QStringList{
        QStringLiteral("begin"),
        QStringLiteral("  zavra_pcp.pkg_conta_corrente_lote.incluir(:id_lote_entrada, null, null, "
                       "null, null, null,"),
        QStringLiteral("    :sequencial_produto, :codigo_almoxarifado, :numero_caixa, "
                       ":data_producao, :peso,"),
        QStringLiteral("    :id_lote_entrada, :tipo_movimento, :especie_movimento, null, 'S', 0);"),
        QStringLiteral("end;")});
    // Each parameter has the same name as a column of the query above, so the values are copied by
    // name. A parameter added to the block needs a column of that name in the select as well.
    for (const char *nome :
         {"id_lote_entrada", "sequencial_produto", "codigo_almoxarifado", "numero_caixa",
          "data_producao", "peso", "tipo_movimento", "especie_movimento"})
        conta.paramByName(QLatin1String(nome)).setValue(campo(nome));
    conta.execSql();
}

// A shelf slot of the area being filled.
struct Posicao {
    // Key of the item_prateleira row, kept as it was read so that the update can bind it back
    // unchanged.
    core::Variant id;
    // Place of the slot in the filling order. A slot without one is never offered, and when taken
    // it does not count towards the highest place.
    std::optional<double> ordem;
    // True when the slot already holds an entry lot.
    bool ocupada = false;
    // Shelf number, by which escolherPosicao groups the slots; those without a number form a group
    // of their own.
    std::optional<double> numero;
    // Used only to rank candidates, never to group them.
    std::optional<double> corredor;
};

// Keeps a null column apart from a real 0. The two rank at opposite ends in antes, where 0 comes
// before the positive numbers and an empty value comes last.
std::optional<double> numeroOuNada(const db::Field &f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

// Corridor, then shelf number, empty values last as the server sorts them.
bool antes(const Posicao &a, const Posicao &b)
{
    // Infinity stands in for a missing number, so it ranks after any real one: corridor 1 shelf 2
    // comes before corridor 1 without a shelf number, which comes before shelf 1 without a
    // corridor. The filling order and then the key settle ties, so the choice does not depend on
    // the order in which the query returned the rows.
    auto chave = [](const Posicao &p) {
        const double infinito = std::numeric_limits<double>::infinity();
        return std::make_tuple(p.corredor.value_or(infinito), p.numero.value_or(infinito),
                               p.ordem.value_or(infinito), p.id.toDouble());
    };
    return chave(a) < chave(b);
}

// The slot the next box of the area takes. When the last slot of some shelf
// number is taken the area has gone round once: each shelf number offers its
// lowest free slot. Otherwise the boxes go on in order, one place after the
// highest taken.
std::optional<Posicao> escolherPosicao(const QList<Posicao> &area)
{
    // The last slot of a shelf number is the one with the highest key, not the one with the
    // highest filling order. The pointers refer to elements of area, which is not changed while
    // they are in use.
    std::map<std::optional<double>, const Posicao *> ultimaPorNumero;
    for (const Posicao &p : area) {
        // Indexing the map creates a null pointer for a number seen for the first time; the
        // reference lets the next lines replace it in place.
        const Posicao *&ultima = ultimaPorNumero[p.numero];
        if (!ultima || p.id.toDouble() > ultima->id.toDouble())
            ultima = &p;
    }
    // One shelf number with its last slot taken is enough, even if others still have theirs free.
    // An empty area gives false and ends below without a candidate.
    const bool cheia = std::any_of(ultimaPorNumero.begin(), ultimaPorNumero.end(),
                                   [](const auto &par) { return par.second->ocupada; });

    QList<Posicao> candidatas;
    if (cheia) {
        // Lowest free filling order for each shelf number. A shelf number whose slots are all
        // taken gets no entry and so offers nothing.
        std::map<std::optional<double>, double> menorLivre;
        for (const Posicao &p : area) {
            if (p.ocupada || !p.ordem)
                continue;
            auto it = menorLivre.find(p.numero);
            if (it == menorLivre.end() || *p.ordem < it->second)
                menorLivre[p.numero] = *p.ordem;
        }
        // The tests match those of the loop above, so the number looked up is always present. If
        // shelf 1 has 1 and 2 free and 3 taken, and shelf 2 has 4 taken and 5 and 6 free, the
        // candidates are 1 and 5, and antes then picks between them.
        for (const Posicao &p : area)
            if (!p.ocupada && p.ordem && *p.ordem == menorLivre[p.numero])
                candidatas.append(p);
    } else {
        // Starting from 0 makes an area with nothing taken begin at place 1. With 1, 2 and 4 taken
        // the next place is 5: the gap at 3 is passed over and can be used only once the area has
        // gone round.
        double maiorOcupada = 0;
        for (const Posicao &p : area)
            if (p.ocupada && p.ordem)
                maiorOcupada = std::max(maiorOcupada, *p.ordem);
        for (const Posicao &p : area)
            if (!p.ocupada && p.ordem && *p.ordem == maiorOcupada + 1)
                candidatas.append(p);
    }
    // Reached when the area has no slots, when no ordered slot is free, or when no free slot has
    // exactly the next place. AtualizarPrateleira turns it into an error.
    if (candidatas.isEmpty())
        return std::nullopt;
    // Several shelves can have a slot with the same filling order, so more than one candidate may
    // remain even when the boxes go on in order.
    return *std::min_element(candidatas.begin(), candidatas.end(), antes);
}

} // namespace

RegistrosEtiqueta::RegistrosEtiqueta(TEtiqueta &etiqueta, const QString &databaseName)
    : m_etiqueta(etiqueta), m_databaseName(databaseName)
{
}

// Records the produced box as a new entry lot, together with everything that hangs on its key: the
// cancelling of a reprocessed box, the links from the internal labels and the automatic production
// row. All of it is one transaction, so a failure in any part also removes the lot.
void RegistrosEtiqueta::GerarLoteEntrada()
{
    TEtiqueta &e = m_etiqueta;
    // Cleared first and set again only after the transaction, so a failure leaves null here and
    // not the key of an earlier box.
    e.idLoteEntradaGerado = core::Variant();
    db::Query *const qInterna = e.Q_EtiquetaInterna;
    // Read before the transaction starts. Inside it, other threads' statements have to wait, and
    // an interface thread held up by one of its own could never answer this call.
    const std::optional<QList<core::Variant>> internas = etiquetasInternas(qInterna);

    core::Variant chave;
    emTransacao(m_databaseName, [&] {
        // Drawn ahead of the insert because the same key is written to the lot, to the internal
        // labels and to the automatic production row, and is published to the label at the end.
        chave =
            core::Variant::fromDouble(ProximoSequencial(QStringLiteral("zavra_pcp.sq_lote_entrada")));

        db::Query q(m_databaseName);
        // The production, expiry and print dates are cut to the day by trunc; the slaughter and
        // freezing dates are stored with whatever time they carry.
        q.setSql(QStringList{
            QStringLiteral("insert /*PRG #8214*/ into zavra_pcp.lote_entrada"),
            QStringLiteral(
                "  (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,"),
            QStringLiteral(
                "   tipo_movimento, especie_movimento, id_parametro_lote, data_validade,"),
            QStringLiteral("   quantidade, tipo_embalagem, tara_total, reimpressao, producao,"),
            QStringLiteral(
                "   reprocessamento, tara_embalagem, tara_caixa, id_tabela_pcp, id_idioma,"),
            QStringLiteral("   id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior,"),
            QStringLiteral("   data_congelamento, sexo, codigo_sif, id_local_producao,"),
            QStringLiteral("   id_linha_producao, id_ordem_venda, id_pallet, nome_terminal,"),
            QStringLiteral("   peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO,"),
            QStringLiteral("   UTILIZA_PROCESSO_PRODUCAO, QTDE_VARA, ID_RECIPIENTE_INDUSTRIAL,"),
            QStringLiteral(
                "   TARA_TOTAL_VARA, PESO_RECIPIENTE, ID_RECEPCAO_ORIGEM, ID_RASTREIO_ORIGEM)"),
            QStringLiteral("values"),
            QStringLiteral("  (:id_lote_entrada, :numero_caixa, trunc(:data_producao),"),
            QStringLiteral("   :sequencial_produto, :peso, :tipo_movimento, :especie_movimento,"),
            QStringLiteral("   :id_parametro_lote, trunc(:data_validade), :quantidade,"),
            QStringLiteral("   :tipo_embalagem, :tara_total, :reimpressao, :producao,"),
            QStringLiteral("   :reprocessamento, :tara_embalagem, :tara_caixa, :id_tabela_pcp,"),
            QStringLiteral(
                "   :id_idioma, :id_item_tabela_pcp, trunc(:data_impressa), :data_abate,"),
            QStringLiteral("   :id_lote_anterior, :data_congelamento, :sexo, :codigo_sif,"),
            QStringLiteral(
                "   :id_local_producao, :id_linha_producao, :id_ordem_venda, :id_pallet,"),
            QStringLiteral("   :nome_terminal, :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO,"),
            QStringLiteral("   :UTILIZA_PROCESSO_PRODUCAO, :QTDE_VARA, :ID_RECIPIENTE_INDUSTRIAL,"),
            QStringLiteral("   :TARA_TOTAL_VARA, :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM,"),
            QStringLiteral("   :ID_RASTREIO_ORIGEM)")});
        auto p = [&q](const char *nome) -> db::Param & {
            return q.paramByName(QLatin1String(nome));
        };
        p("id_lote_entrada").setValue(chave);
        p("numero_caixa").setAsString(e.numeroCaixa);
        p("data_producao").setAsDateTime(e.dataProducao);
        p("sequencial_produto").setAsFloat(e.sequencialProduto);
        p("peso").setAsFloat(static_cast<double>(e.pesoLiquido));
        p("tipo_movimento").setAsFloat(e.tipoMovimento);
        p("especie_movimento").setAsString(e.especieMovimento);
        p("id_parametro_lote").setAsFloat(e.idParametroLote);
        p("data_validade").setAsDateTime(e.dataValidade);
        p("quantidade").setAsInteger(e.qtdPC);
        p("tipo_embalagem").setValue(e.tipoEmbalagem);
        p("tara_total").setAsFloat(static_cast<double>(e.tara));
        p("reimpressao").setAsInteger(e.reimpressao);
        p("producao").setAsInteger(e.producao);
        p("reprocessamento").setAsInteger(e.reprocessamento);
        p("tara_embalagem").setAsFloat(static_cast<double>(e.taraEmbalagem));
        p("tara_caixa").setAsFloat(static_cast<double>(e.taraCaixa));
        p("id_tabela_pcp").setValue(e.idTabelaPcp);
        p("id_idioma").setValue(e.idIdioma);
        p("id_item_tabela_pcp").setValue(e.idItemTabelaPcp);
        p("data_impressa").setAsDateTime(e.dataImpressa);
        p("data_abate").setValue(comoData(e.dataAbate));
        p("id_lote_anterior").setValue(e.idLoteAnteriorRep);
        p("data_congelamento").setValue(comoData(e.dataCongelamento));
        p("sexo").setValue(comoTexto(e.sexo));
        p("codigo_sif").setAsString(e.codigoSif);
        p("id_local_producao").setValue(e.idLocalProducao);
        p("id_linha_producao").setAsFloat(static_cast<double>(e.idLinhaProducao));
        p("id_ordem_venda").setValue(e.idOrdemVenda);
        p("id_pallet").setValue(e.idPallet);
        p("nome_terminal").setAsString(e.nomeTerminal);
        // Zero becomes null for this weight and for the process, container, reception and tracking
        // keys below. The other quantities and tares are stored as 0 when they are zero.
        p("peso_padrao_real").setValue(nuloSeZero(e.pesoPadraoReal));
        p("ID_PROCESSO").setValue(nuloSeZero(e.idProcesso));
        p("AGRUPARPROCESSO").setAsString(e.agruparProcesso);
        p("UTILIZA_PROCESSO_PRODUCAO").setAsInteger(e.utilizaProcessoProducao ? 1 : 0);
        p("QTDE_VARA").setAsFloat(e.qtdeVara);
        p("ID_RECIPIENTE_INDUSTRIAL").setValue(nuloSeZero(e.idRecipienteIndustrial));
        p("TARA_TOTAL_VARA").setAsFloat(e.taraTotalVara);
        p("PESO_RECIPIENTE").setAsFloat(e.pesoRecipiente);
        p("ID_RECEPCAO_ORIGEM").setValue(nuloSeZero(e.idRecepcaoOrigem));
        p("ID_RASTREIO_ORIGEM").setValue(nuloSeZero(e.idRastreioOrigem));
        q.execSql();

        // Only the value 1 cancels the earlier box; other values are merely stored in the new
        // lot's reprocessamento column.
        if (e.reprocessamento == 1)
            reprocessarCaixaAnterior(m_databaseName, e.idLoteAnteriorRep);

        if (internas) {
            db::Query liga(m_databaseName);
            liga.setSql(
                QStringList{QStringLiteral("update /*PRG #8214*/ ZAVRA_PCP.ETIQUETA_INTERNA"),
                            QStringLiteral("   set ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"),
                            QStringLiteral(" where ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA")});
            // The same prepared text runs once for each internal label. With an open but empty
            // data set the loop does nothing.
            for (const core::Variant &id : *internas) {
                liga.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setValue(chave);
                liga.paramByName(QStringLiteral("ID_ETIQUETA_INTERNA")).setValue(id);
                liga.execSql();
            }
        }

        if (e.geraProducaoAutomatica) {
            db::Query seq(m_databaseName);
            seq.setSql(QStringLiteral(
                "select /*PRG #8214*/ zavra_pcp.sq_producao_automatica.nextval ID from dual"));
            seq.open();
            // Multiplied by 1000 before the cast, so the scaling is done in the weight's own type
            // and only the result becomes a double.
            const double pesoGramas = static_cast<double>(e.pesoLiquido * 1000);
            // Parts are joined by percent signs: the reading, the piece count in two digits and
            // the weight in grams. A reading of ABC with 5 pieces and a weight of 12.5 gives
            // ABC%05%12500g.
            const QString stringPlc =
                e.PreEtiquetasLeitura + QStringLiteral("%") +
                FormatarNumero(QStringLiteral("00"), e.PreEtiquetaQtdePecas) + QStringLiteral("%") +
                core::moduleFormat().formatFloat(pesoGramas) + QStringLiteral("g");
            db::Query pa(m_databaseName);
            pa.setSql(QStringList{
                QStringLiteral("insert /*PRG #8214*/ into zavra_pcp.producao_automatica"),
                QStringLiteral("  (id_producao_automatica, id_linha_producao, id_pre_etiqueta,"),
                QStringLiteral("   id_lote_entrada, data_producao, data_criacao, usuario_criacao,"),
                QStringLiteral("   string_plc, mensagem_erro, id_tabela_pcp, origem_automatica)"),
                QStringLiteral("values"),
                QStringLiteral("  (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta,"),
                QStringLiteral("   :id_lote_entrada, :data_producao, sysdate, user,"),
                QStringLiteral("   :string_plc, :mensagem_erro, :id_tabela_pcp, 0)")});
            pa.paramByName(QStringLiteral("id_producao_automatica"))
                .setValue(seq.fieldByName(QStringLiteral("ID")).value());
            pa.paramByName(QStringLiteral("id_linha_producao"))
                .setAsFloat(static_cast<double>(e.idLinhaProducao));
            pa.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(e.PreEtiquetaID);
            pa.paramByName(QStringLiteral("id_lote_entrada")).setValue(chave);
            // Bound without trunc in this insert, so the time of production is kept here although
            // the lot keeps only the day.
            pa.paramByName(QStringLiteral("data_producao")).setAsDateTime(e.dataProducao);
            pa.paramByName(QStringLiteral("string_plc")).setAsString(stringPlc);
            pa.paramByName(QStringLiteral("mensagem_erro"))
                .setAsString(QString::fromUtf8("Gerado Lote Entrada (Saída de Produção)"));
            pa.paramByName(QStringLiteral("id_tabela_pcp")).setValue(e.idTabelaPcp);
            pa.execSql();
        }
    });
    // Published only once the transaction has returned without throwing, so later steps never see
    // the key of a lot that was rolled back.
    e.idLoteEntradaGerado = chave;

    // Reopened after the commit so that the caller's data set reads the new links. One that was
    // absent or closed at the start is left alone.
    if (internas)
        SincronizarComInterface([qInterna] {
            qInterna->close();
            qInterna->open();
        });
}

// Adds the label's slaughter lot shares to the entry lot. Each share is a transaction of its own,
// so if the third fails the first two stay recorded. It needs the key that GerarLoteEntrada leaves
// in idLoteEntradaGerado.
void RegistrosEtiqueta::AtualizarLoteAbate()
{
    TListaLoteAbate *const lista = m_etiqueta.listaLoteAbate;
    if (!lista)
        return;
    // The shares are the worker's once this step runs: gone afterwards,
    // whether it succeeded or not.
    struct Esvaziar {
        // The destructor also runs when an entry throws. It is declared after the null test
        // because it uses the list without checking it.
        TListaLoteAbate *lista;
        ~Esvaziar() { lista->clear(); }
    } esvaziar{lista};

    for (std::size_t i = 0; i < lista->size(); ++i) {
        // A reference to the list's own pointer, so the reset at the end of the round frees the
        // share inside the list. An empty pointer stops the step, and the message counts entries
        // from 1.
        std::unique_ptr<TLoteAbate> &lote = (*lista)[i].second;
        if (!lote)
            throw db::Error(
                QStringLiteral("Lote de abate não informado na entrada %1 da lista.").arg(i + 1));
        emTransacao(m_databaseName, [&] {
            // Used only by the insert below; when the update finds a row, this sequence value is
            // simply skipped.
            const double idParte =
                ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
            db::Query soma(m_databaseName);
            // Adding comes first, so the same slaughter lot given twice ends in one row: shares of
            // 3 and 2 pieces leave a row with 5.
            soma.setSql(QStringList{
                QStringLiteral("update /*PRG #8214*/ zavra_pcp.lote_entrada_lote_abate"),
                QStringLiteral("   set quantidade_peca = quantidade_peca + :quantidade_peca"),
                QStringLiteral(" where id_lote_entrada = :id_lote_entrada"),
                QStringLiteral("   and id_lote_abate = :id_lote_abate")});
            soma.paramByName(QStringLiteral("quantidade_peca")).setValue(lote->quantidadePeca);
            soma.paramByName(QStringLiteral("id_lote_entrada"))
                .setValue(m_etiqueta.idLoteEntradaGerado);
            soma.paramByName(QStringLiteral("id_lote_abate")).setValue(lote->idLoteAbate);
            soma.execSql();
            // This return leaves only the lambda: the transaction ends normally and the loop goes
            // on to free the share.
            if (soma.rowsAffected() > 0)
                return;
            db::Query nova(m_databaseName);
            nova.setSql(QStringList{
                QStringLiteral("insert /*PRG #8214*/ into zavra_pcp.lote_entrada_lote_abate"),
                QStringLiteral("  (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada,"),
                QStringLiteral("   id_lote_abate)"), QStringLiteral("values"),
                QStringLiteral(
                    "  (:quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada,"),
                QStringLiteral("   :id_lote_abate)")});
            nova.paramByName(QStringLiteral("quantidade_peca")).setValue(lote->quantidadePeca);
            nova.paramByName(QStringLiteral("id_lote_entrada_lote_abate")).setAsFloat(idParte);
            nova.paramByName(QStringLiteral("id_lote_entrada"))
                .setValue(m_etiqueta.idLoteEntradaGerado);
            nova.paramByName(QStringLiteral("id_lote_abate")).setValue(lote->idLoteAbate);
            nova.execSql();
        });
        // Reached only after the share's transaction has ended without an error.
        lote.reset();
    }
}

// Puts the box on a shelf by reading all slots of its area, letting escolherPosicao pick one and
// writing the lot into it. Reading and writing share one transaction, so another thread's
// statement cannot take the slot in between. Any error leaves the shelves as they were.
void RegistrosEtiqueta::AtualizarPrateleira()
{
    const TEtiqueta &e = m_etiqueta;
    emTransacao(m_databaseName, [&] {
        db::Query posicoes(m_databaseName);
        // Type P takes the shelves reserved for the label's product and type A those reserved for
        // none. Any other type matches no row and ends in the error for no free slot. No sorting
        // is asked for because the ranking is done in antes.
        posicoes.setSql(QStringList{
            QStringLiteral(
                "select /*PRG #8214*/ ip.id_item_prateleira, ip.ordem, ip.id_lote_entrada,"),
            QStringLiteral("       pr.numero_prateleira, pr.corredor"),
            QStringLiteral("  from zavra_pcp.item_prateleira ip"),
            QStringLiteral("  join zavra_pcp.prateleira pr on pr.id_prateleira = ip.id_prateleira"),
            QStringLiteral(" where (:tipo_prateleira = 'P'"),
            QStringLiteral("        and pr.sequencial_produto = :sequencial_produto)"),
            QStringLiteral("    or (:tipo_prateleira = 'A' and pr.sequencial_produto is null)")});
        posicoes.paramByName(QStringLiteral("tipo_prateleira")).setAsString(e.tipoPrateleira);
        posicoes.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(e.sequencialProduto);
        posicoes.open();
        QList<Posicao> area;
        for (posicoes.first(); !posicoes.eof(); posicoes.next()) {
            Posicao p;
            p.id = posicoes.fieldByName(QStringLiteral("id_item_prateleira")).value();
            p.ordem = numeroOuNada(posicoes.fieldByName(QStringLiteral("ordem")));
            p.ocupada = !posicoes.fieldByName(QStringLiteral("id_lote_entrada")).isNull();
            p.numero = numeroOuNada(posicoes.fieldByName(QStringLiteral("numero_prateleira")));
            p.corredor = numeroOuNada(posicoes.fieldByName(QStringLiteral("corredor")));
            area.append(p);
        }
        const std::optional<Posicao> escolhida = escolherPosicao(area);
        // Having no slot is an error and not a silent skip, so the caller learns that the box was
        // not placed.
        if (!escolhida)
            throw db::Error(
                QString::fromUtf8("Não há posição livre nas prateleiras para a caixa ") +
                e.numeroCaixa + QStringLiteral("."));

        db::Query caixa(m_databaseName);
        caixa.setSql(QStringList{QStringLiteral("select /*PRG #8214*/ id_lote_entrada"),
                                 QStringLiteral("  from zavra_pcp.lote_entrada"),
                                 QStringLiteral(" where numero_caixa = :numero_caixa")});
        caixa.paramByName(QStringLiteral("numero_caixa")).setAsString(e.numeroCaixa);
        caixa.open();
        // Exactly one lot must carry the number, since the slot can point to only one. None and
        // several are told apart in the message, and both stop before any slot is changed.
        if (caixa.recordCount() != 1)
            throw db::Error((caixa.isEmpty() ? QString::fromUtf8("Caixa %1 não encontrada.")
                                             : QString::fromUtf8("Mais de uma caixa com o "
                                                                 "número %1."))
                                .arg(e.numeroCaixa));

        db::Query ocupa(m_databaseName);
        ocupa.setSql(
            QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.item_prateleira"),
                        QStringLiteral("   set id_lote_entrada = :id_lote_entrada"),
                        QStringLiteral(" where id_item_prateleira = :id_item_prateleira")});
        ocupa.paramByName(QStringLiteral("id_lote_entrada"))
            .setValue(caixa.fieldByName(QStringLiteral("id_lote_entrada")).value());
        ocupa.paramByName(QStringLiteral("id_item_prateleira")).setValue(escolhida->id);
        ocupa.execSql();
    });
}

// Flags the box as having a second copy and logs the reason and the station, both or neither. The
// flag is found by box number, while the log row takes idLoteEntrada, which is a different field
// from the idLoteEntradaGerado set by GerarLoteEntrada.
void RegistrosEtiqueta::MarcarSegundaVia()
{
    const TEtiqueta &e = m_etiqueta;
    emTransacao(m_databaseName, [&] {
        db::Query marca(m_databaseName);
        marca.setSql(QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.lote_entrada"),
                                 QStringLiteral("   set segunda_via = 1"),
                                 QStringLiteral(" where numero_caixa = :numero_caixa")});
        marca.paramByName(QStringLiteral("numero_caixa")).setAsString(e.numeroCaixa);
        marca.execSql();

        db::Query registro(m_databaseName);
        registro.setSql(QStringList{
            QStringLiteral("insert /*PRG #8214*/ into ZAVRA_PCP.SEGUNDA_VIA"),
            QStringLiteral("  (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO)"),
            QStringLiteral("values (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)")});
        registro.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setValue(e.idLoteEntrada);
        registro.paramByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"))
            .setValue(e.idMotivoSegundaVia);
        registro.paramByName(QStringLiteral("ESTACAO")).setAsString(e.nomeTerminal);
        registro.execSql();
    });
}

// Takes back only the flag; the rows that MarcarSegundaVia logged in SEGUNDA_VIA stay. Being a
// single statement, it does not go through emTransacao.
void RegistrosEtiqueta::DesmarcarSegundaVia()
{
    db::Query q(m_databaseName);
    q.setSql(QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.lote_entrada"),
                         QStringLiteral("   set segunda_via = 0"),
                         QStringLiteral(" where numero_caixa = :numero_caixa")});
    q.paramByName(QStringLiteral("numero_caixa")).setAsString(m_etiqueta.numeroCaixa);
    q.execSql();
}

// Marks the carcass as printed in the slaughter register, or as having a second copy when the
// label says so and a first print is on record. At most one of the two marks is made in a call.
void RegistrosEtiqueta::AtualizarRegistroAbate()
{
    const TEtiqueta &e = m_etiqueta;
    // The first four characters of a tag name the carcass.
    const QStringList carcaca{QStringLiteral(" where SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)"),
                              QStringLiteral("   and DATA_ABATE = :DATA_ABATE"),
                              QStringLiteral("   and CODIGO_EMPRESA = :CODIGO_EMPRESA")};
    // Sets the three parameters named in carcaca, so it fits any statement that includes those
    // lines. With a null slaughter date the comparison matches no row and nothing is marked. The
    // whole tag is bound and SQL cuts it: tags 12345 and 12349 both reduce to 1234 and reach the
    // same rows.
    auto vincular = [&e](db::Query &q) {
        q.paramByName(QStringLiteral("CRACHA")).setAsString(e.cracha);
        q.paramByName(QStringLiteral("DATA_ABATE")).setValue(comoData(e.dataAbate));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(e.codigoEmpresa.toDouble());
    };
    emTransacao(m_databaseName, [&] {
        if (e.seta2ViaImpressa) {
            db::Query segunda(m_databaseName);
            // The order of the pieces matters: carcaca opens the where clause, so the set lines
            // must come before it and any further condition after it. That last condition limits
            // the second-copy mark to rows already printed, with null counted as not printed.
            segunda.setSql(
                QStringList{QStringLiteral("update /*PRG #8214*/ ZAVRA_PEC.REGISTRO_ABATE"),
                            QStringLiteral("   set SEGUNDA_VIA = 1,"),
                            QStringLiteral("       USUARIO_SEGUNDA_VIA = TRIM(USER)")} +
                carcaca + QStringList{QStringLiteral("   and NVL(IMPRIMIU,0) = 1")});
            vincular(segunda);
            segunda.execSql();
            // A row was marked as second copy, so the print mark below is skipped and the
            // transaction ends normally. With no row changed, the label is treated as a first
            // print and control falls through.
            if (segunda.rowsAffected() > 0)
                return;
        }
        db::Query impresso(m_databaseName);
        impresso.setSql(QStringList{QStringLiteral("update /*PRG #8214*/ ZAVRA_PEC.REGISTRO_ABATE"),
                                    QStringLiteral("   set IMPRIMIU = 1")} +
                        carcaca);
        vincular(impresso);
        impresso.execSql();
    });
}
