#include "ErrosProducao.h"

#include <stdexcept>

namespace ErrosProducao {

const std::array<QString, kQuantidade> &tabela()
{
    static const std::array<QString, kQuantidade> textos = {
        QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança"),
        QStringLiteral("ERROR_0002: Não leitura de peso na balança"),
        QStringLiteral("ERROR_0003: Peso fora do range ou diferente com o primário"),
        QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"),
        QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"),
        QStringLiteral("ERROR_0006: Código sem ordem de produção"),
        QStringLiteral("ERROR_0007: Peso médio não coincide com pesagem"),
        QStringLiteral("ERROR_0008: Peso abaixo do permitido"),
        QStringLiteral("ERROR_0009: Peso acima do permitido"),
        QStringLiteral("ERROR_0010: Não leitura de quantidade de peças"),
        QStringLiteral("ERROR_0011: Quantidade de peças abaixo do permitido"),
        QStringLiteral("ERROR_0012: Quantidade de peças acima do permitido"),
        QStringLiteral("ERROR_0013: Quantidade de OP acima do permitido"),
        QStringLiteral("ERROR_0014: Linha de produção não está ativa ou não pertence a linha "
                       "automática"),
        QStringLiteral("ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo "
                       "permitidos"),
        QStringLiteral("ERROR_0016: Item já concluído!"),
        QStringLiteral("ERROR_0017: Quantidade de peça informada ultrapassou a quantidade "
                       "restante possível em relação a matéria prima que entrou na produção!"),
        QStringLiteral("ERROR_0018: Coleta de amostra não realizada!"),
        QStringLiteral("ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres "
                       "permitidos."),
        QStringLiteral("ERROR_0020: Caixa selecionada para amostra."),
        QStringLiteral("ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para "
                       "este produto!"),
        QStringLiteral("ERROR_0022: Falta pesar o restante da O.P"),
        QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack"),
        QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira"),
        QStringLiteral("ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's "
                       "divergente"),
        QStringLiteral("ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros"),
        QStringLiteral("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada"),
        QStringLiteral("ERROR_9996: Tag referente ao identificador de leitura divergente ou não "
                       "parametrizada"),
        QStringLiteral("ERROR_9997: Tag referente aos dados da balança divergente ou não "
                       "parametrizada"),
        QStringLiteral("ERROR_9998: Tag referente a confirmação de leitura divergente ou não "
                       "parametrizada"),
        QStringLiteral("ERROR_9999: Erro geral"),
    };
    return textos;
}

const QString &texto(int codigo)
{
    if (codigo >= 1 && codigo <= 23)
        return tabela()[static_cast<size_t>(codigo - 1)];
    if (codigo >= 9992 && codigo <= 9999)
        return tabela()[static_cast<size_t>(23 + codigo - 9992)];
    throw std::out_of_range("no such line error code");
}

int codigoDaMensagem(const QString &mensagem)
{
    const QString texto = mensagem.trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return 0;
    bool ok = false;
    const int codigo = texto.mid(6, 4).toShort(&ok);
    return ok ? codigo : 0;
}

bool falhaDaFonte(const QString &erro)
{
    return erro == texto(9996) || erro == texto(9997);
}

} // namespace ErrosProducao
