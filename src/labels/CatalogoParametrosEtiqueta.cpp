#include "CatalogoParametrosEtiqueta.h"

#include "TEtiqueta.h"

#include "base/Utilitarios.h"
#include "platform/db/OracleAdapter.h"
#include "platform/db/Query.h"

#include <QSet>

#include <functional>
#include <optional>

namespace {

enum class Uso { Todas, Caixa, Interna };

struct Entrada {
    const char *nome;
    std::optional<TipoDados> modelo;     // no value: not offered to templates
    std::optional<TipoDados> exportacao; // no value: not offered to export layouts
    Uso uso;
    std::function<core::Variant(const TEtiqueta &, int)> valor;
};

core::Variant numero(double v)
{
    return core::Variant::fromDouble(v);
}

core::Variant texto(const QString &v)
{
    return core::Variant::fromString(v);
}

core::Variant data(const core::DateTime &v)
{
    return core::Variant::fromDateTime(v);
}

core::Variant empresaDaLinha(const TEtiqueta &e)
{
    if (e.idLinhaProducao != 0)
        return BuscaCampo(QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO"),
                          QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_LINHA_PRODUCAO"),
                          QString(), numero(static_cast<double>(e.idLinhaProducao)));
    return e.codigoEmpresa;
}

core::Variant empresaExportacao(const TEtiqueta &e)
{
    const core::Variant v = empresaDaLinha(e);
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return e.codigoEmpresa;
    return v;
}

core::Variant maquina()
{
    return BuscaCampo(QStringLiteral("ZAVRA_PCP.PARAMETRO_BALANCA"),
                      QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("upper(ESTACAO)"),
                      QString(), texto(NomeEstacao().toUpper()));
}

core::Variant comoTexto(const core::Variant &v)
{
    return v.isNull() ? v : texto(v.toString());
}

constexpr auto S = TipoDados::String;
constexpr auto I = TipoDados::Integer;
constexpr auto F = TipoDados::Float;
constexpr auto D = TipoDados::DateTime;
constexpr std::nullopt_t X = std::nullopt;

const QList<Entrada> &catalogo()
{
    using E = const TEtiqueta &;
    static const QList<Entrada> entradas{
        {"ID_LOTE_ENTRADA", F, F, Uso::Todas, [](E e, int) { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", S, S, Uso::Todas, [](E e, int) { return texto(e.numeroCaixa); }},
        {"ID_IDIOMA", F, F, Uso::Todas, [](E e, int) { return e.idIdioma; }},
        {"MAQUINA", S, S, Uso::Todas, [](E, int) { return comoTexto(maquina()); }},
        {"DATA_IMPRESSA", D, D, Uso::Todas, [](E e, int) { return data(e.dataImpressa); }},
        {"DATA_PRODUCAO", D, D, Uso::Todas, [](E e, int) { return data(e.dataProducao); }},
        {"DATA", D, X, Uso::Todas, [](E e, int) { return data(e.dataProducao); }},
        {"PESO", F, F, Uso::Todas,
         [](E e, int) { return numero(static_cast<double>(e.pesoLiquido)); }},
        {"NUMERO_LOTE", F, F, Uso::Todas, [](E e, int) { return numero(e.numeroLote); }},
        {"DATA_VALIDADE", D, D, Uso::Todas, [](E e, int) { return data(e.dataValidade); }},
        {"QUANTIDADE", F, F, Uso::Todas, [](E e, int) { return numero(e.qtdPC); }},
        {"CODIGO_PRODUTO", S, S, Uso::Todas, [](E e, int) { return texto(e.codigoProduto); }},
        {"TARA_CAIXA", F, F, Uso::Todas,
         [](E e, int) { return numero(static_cast<double>(e.taraCaixa)); }},
        {"TARA_EMBALAGEM", F, F, Uso::Todas,
         [](E e, int) { return numero(static_cast<double>(e.taraEmbalagem)); }},
        {"PESO_BRUTO", F, F, Uso::Todas,
         [](E e, int) { return numero(static_cast<double>(e.pesoBruto)); }},
        {"PESO_LIQUIDO", F, F, Uso::Todas,
         [](E e, int) { return numero(static_cast<double>(e.pesoLiquido)); }},
        {"SEQUENCIAL_PRODUTO", F, F, Uso::Todas,
         [](E e, int) { return numero(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", F, F, Uso::Todas, [](E e, int) { return empresaDaLinha(e); }},
        {"EMPRESA", F, F, Uso::Caixa, [](E e, int) { return empresaDaLinha(e); }},
        {"CLIENTE", F, F, Uso::Todas, [](E e, int) { return e.codigoCliente; }},
        {"CODIGO_FABRICA", S, S, Uso::Todas, [](E e, int) { return texto(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", S, S, Uso::Todas,
         [](E e, int) { return comoTexto(e.codigoProdutoSimilar); }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", F, F, Uso::Todas,
         [](E e, int) { return e.sequencialProdutoSimilar; }},
        {"ID_CARCACA_PESAGEM", F, F, Uso::Todas, [](E e, int) { return e.idCarcacaPesagem; }},
        {"CRACHA", S, S, Uso::Todas, [](E e, int) { return texto(e.cracha); }},
        {"DATA_ABATE", D, D, Uso::Todas, [](E e, int) { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", F, F, Uso::Todas, [](E, int) { return BuscaEmpresaAtual(); }},
        {"ID_PALLET", F, F, Uso::Todas, [](E e, int) { return e.idPallet; }},
        {"ID_GANCHEIRA", F, F, Uso::Todas, [](E e, int) { return e.idGancheira; }},
        {"BANDA", I, I, Uso::Todas, [](E e, int) { return core::Variant::fromInt(e.banda); }},
        {"RASTREABILIDADE", S, X, Uso::Todas, [](E e, int) { return texto(e.rastreabilidade); }},
        {"ID_TABELA_PCP", F, X, Uso::Todas, [](E e, int) { return e.idTabelaPcp; }},
        {"ID_ITEM_TABELA_PCP", F, X, Uso::Todas, [](E e, int) { return e.idItemTabelaPcp; }},
        {"REPRESENTANTE", I, X, Uso::Interna, [](E, int n) { return core::Variant::fromInt(n); }},
        {"QUANTIDADE_ETIQUETAS", I, X, Uso::Interna,
         [](E, int n) { return core::Variant::fromInt(n); }},
        {"EMPRESA", S, X, Uso::Interna, [](E e, int) { return texto(e.codigoProduto); }},
        {"CODIGO_BARRA", S, X, Uso::Interna,
         [](E e, int) { return texto(e.codigoBarrasEtiquetaInterna); }},
    };
    return entradas;
}

bool valeParaEtiqueta(Uso uso, bool interna)
{
    return uso == Uso::Todas || (uso == Uso::Interna) == interna;
}

void vincular(db::Param &param, TipoDados tipo, const core::Variant &valor)
{
    if (valor.isNull()) {
        param.clear();
        return;
    }
    switch (tipo) {
    case TipoDados::String:
        param.setAsString(valor.toString());
        break;
    case TipoDados::Integer:
        param.setAsInteger(valor.toInt());
        break;
    case TipoDados::Float:
        param.setAsFloat(valor.toDouble());
        break;
    case TipoDados::DateTime:
        param.setAsDateTime(valor.toDateTime());
        break;
    }
}

} // namespace

std::unique_ptr<TParametrosEtiquetaList>
ColetarParametrosModelo(const TEtiqueta &etiqueta, int quantidadeEtiquetasInternas,
                        const QString &sqlLayout,
                        const QList<QPair<QString, QString>> &parametrosAdicionais)
{
    const QStringList nomes = db::OracleAdapter::bindNames(sqlLayout);
    const QSet<QString> presentes(nomes.cbegin(), nomes.cend());
    auto lista = std::make_unique<TParametrosEtiquetaList>();
    for (const Entrada &e : catalogo()) {
        const QString nome = QLatin1String(e.nome);
        if (!e.modelo || !valeParaEtiqueta(e.uso, etiqueta.etiquetaInterna) ||
            !presentes.contains(nome))
            continue;
        auto p = std::make_unique<TParametrosEtiqueta>();
        p->nome = nome;
        p->tipoDados = *e.modelo;
        p->valor = e.valor(etiqueta, quantidadeEtiquetasInternas);
        if (*e.modelo == TipoDados::Float && nome == QLatin1String("QUANTIDADE"))
            p->valor = core::Variant::fromInt(etiqueta.qtdPC);
        lista->Add(std::move(p));
    }
    if (etiqueta.etiquetaInterna) {
        for (const auto &[nome, valor] : parametrosAdicionais) {
            auto p = std::make_unique<TParametrosEtiqueta>();
            p->nome = nome;
            p->tipoDados = TipoDados::String;
            p->valor = core::Variant::fromString(valor);
            lista->Add(std::move(p));
        }
    }
    return lista;
}

void VincularParametrosExportacao(db::Query &consulta, const TEtiqueta &etiqueta)
{
    for (const Entrada &e : catalogo()) {
        if (!e.exportacao || e.uso == Uso::Interna)
            continue;
        db::Param *param = consulta.findParam(QLatin1String(e.nome));
        if (!param)
            continue;
        core::Variant valor;
        const QString nome = QLatin1String(e.nome);
        if (nome == QLatin1String("CODIGO_EMPRESA") || nome == QLatin1String("EMPRESA"))
            valor = empresaExportacao(etiqueta);
        else if (nome == QLatin1String("DATA_VALIDADE"))
            valor = data(etiqueta.dataValidade.wholeDay());
        else
            valor = e.valor(etiqueta, 0);
        vincular(*param, *e.exportacao, valor);
    }
}
