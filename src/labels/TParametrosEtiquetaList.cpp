#include "TParametrosEtiquetaList.h"

#include "EtiquetaZPL.h"
#include "ModeloZPL.h"

#include "base/NomeConexao.h"
#include "base/Utilitarios.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"

namespace {

QString resolucaoDaEstacao()
{
    db::Query q(kDataBase);
    q.setSql(
        QStringList{QStringLiteral("SELECT /*PRG #8214*/ RESOLUCAO_IMPRESSORA_ZEBRA RESOLUCAO"),
                    QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA"),
                    QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa"),
                    QStringLiteral("   AND ESTACAO = :estacao")});
    q.paramByName(QStringLiteral("codigo_empresa")).setValue(BuscaEmpresaAtual());
    q.paramByName(QStringLiteral("estacao")).setAsString(NomeEstacao());
    q.open();
    if (q.isEmpty())
        return QStringLiteral("1");
    return q.fieldByName(QStringLiteral("RESOLUCAO")).asString();
}

void vincular(db::Param &param, const TParametrosEtiqueta &entrada)
{
    if (entrada.valor.isNull()) {
        param.clear();
        return;
    }
    switch (entrada.tipoDados) {
    case TipoDados::String:
        param.setAsString(entrada.valor.toString());
        break;
    case TipoDados::Integer:
        param.setAsInteger(entrada.valor.toInt());
        break;
    case TipoDados::Float:
        param.setAsFloat(entrada.valor.toDouble());
        break;
    case TipoDados::DateTime:
        param.setAsDateTime(entrada.valor.toDateTime());
        break;
    }
}

} // namespace

int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> value)
{
    m_items.push_back(std::move(value));
    return Count() - 1;
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) const
{
    if (index < 0 || index >= Count())
        throw db::Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString &ParamName) const
{
    const QString wanted = ParamName.toUpper();
    for (const auto &item : m_items)
        if (item->nome.toUpper() == wanted)
            return item.get();
    return nullptr;
}

bool TParametrosEtiquetaList::ImprimirEtiquetaZPL(const QString &porta, const QString &sqlFixa,
                                                  const QString &resolucao, double idLayout) const
{
    const QString chave = core::moduleFormat().formatFloat(idLayout);
    const QString resolucaoUsada = resolucao.isEmpty() ? resolucaoDaEstacao() : resolucao;

    db::Query layout(kDataBase);
    layout.setSql(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300DPI,"),
        QStringLiteral("       L.LAYOUT_ETIQUETA_600DPI"),
        QStringLiteral("  FROM ZAVRA_VEN.LAYOUT_EXP L"),
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP"),
        QStringLiteral("   AND L.NOVO_LAYOUT = 1")});
    layout.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    layout.open();
    if (layout.isEmpty())
        throw db::Error(QStringLiteral("Layout Etiqueta (") + chave +
                        QStringLiteral(") não localizado. Por favor verifique."));
    const QString sqlLayout = layout.fieldByName(QStringLiteral("SQL")).asString();
    if (sqlLayout.trimmed().isEmpty())
        throw db::Error(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + chave +
                        QStringLiteral(") está vazio. Por favor verifique."));

    struct Resolucao {
        const char *codigo;
        const char *coluna;
        const char *nome;
    };
    static const Resolucao resolucoes[] = {{"1", "LAYOUT_ETIQUETA", "203 dpi"},
                                           {"2", "LAYOUT_ETIQUETA_300DPI", "300 dpi"},
                                           {"3", "LAYOUT_ETIQUETA_600DPI", "600 dpi"}};
    QString modelo;
    for (const Resolucao &r : resolucoes) {
        if (resolucaoUsada != QLatin1String(r.codigo))
            continue;
        modelo = layout.fieldByName(QLatin1String(r.coluna)).asString();
        if (modelo.trimmed().isEmpty())
            throw db::Error(QStringLiteral("O campo Código ZPL ") + QLatin1String(r.nome) +
                            QStringLiteral(" do Layout Etiqueta (") + chave +
                            QStringLiteral(") está vazio. Por favor verifique."));
    }
    layout.close();

    db::Query dados(kDataBase);
    dados.setSql((sqlFixa.isEmpty() ? sqlLayout : sqlFixa).split(QLatin1Char('\n')));
    for (db::Param &param : dados.params()) {
        if (!GetParam(param.name()))
            throw db::Error(QStringLiteral("Parâmetro (") + param.name() +
                            QStringLiteral(") informado no SQL do Layout de Etiqueta (") + chave +
                            QStringLiteral(") não previsto na Rotina de Impressão"));
    }
    for (db::Param &param : dados.params()) {
        const TParametrosEtiqueta &entrada = *GetParam(param.name());
        try {
            vincular(param, entrada);
        } catch (const std::exception &) {
            throw db::Error(QStringLiteral("Atenção Problemas no parâmetro ") + param.name() +
                            QStringLiteral(" com valor ") + entrada.valor.toString() +
                            QStringLiteral(" e tipo de dados ") +
                            QString::number(static_cast<int>(entrada.tipoDados)));
        }
    }

    dados.open();
    const QStringList colunas = dados.fieldNames();
    const ModeloZPL preparado(modelo, colunas);
    for (dados.first(); !dados.eof(); dados.next()) {
        QList<core::Variant> valores;
        valores.reserve(colunas.size());
        for (int i = 0; i < colunas.size(); ++i)
            valores.append(dados.field(i).value());
        EnviarTextoPorta(preparado.preencher(valores), porta);
        SetarDataUtilizacaoLayout(kDataBase, idLayout);
    }
    return true;
}
