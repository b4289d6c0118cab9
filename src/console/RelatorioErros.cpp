#include "RelatorioErros.h"

#include "base/NomeConexao.h"
#include "base/Utilitarios.h"

namespace {

using report::Band;
using report::Element;
using report::TextStyle;

struct Linha {
    const char *codigo;
    const char *descricao;
    const char *label1;
    const char *label2;
};

constexpr const char *kSemId = "CB1_Balanza = 0000000000000000000000 Peso = 12345g";
constexpr const char *kSemPeso = "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g";
constexpr const char *kCompleto = "CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g";
constexpr const char *kQuadroCompleto = "CCCCCCCCCSSSSSSSSSSTPP%12345g";

const Linha kLinhas[] = {
    {"ERROR_0001", "Não leitura de pré-etiqueta na balança", kSemId,
     "0000000000000000000000%12345g"},
    {"ERROR_0002", "Não leitura de peso na balança", kSemPeso, "CCCCCCCCCSSSSSSSSSSTPP%00000g"},
    {"ERROR_0003", "Peso fora do range ou diferente com o primário", kCompleto, kQuadroCompleto},
    {"ERROR_0004", "Código não gerado no encaixotamento (Caixa não existe)", kCompleto,
     kQuadroCompleto},
    {"ERROR_0005", "Código com etiqueta de caixa gerada (Caixa já utilizada)", kCompleto,
     kQuadroCompleto},
    {"ERROR_0006", "Código sem ordem de produção", kCompleto, "CCCCCCCCCSSSSSSSSSSTPP"},
    {"ERROR_0007", "Peso médio não coincide com pesagem", kCompleto, kQuadroCompleto},
    {"ERROR_0008", "Peso abaixo do permitido", kCompleto, kQuadroCompleto},
    {"ERROR_0009", "Peso acima do permitido", kCompleto, kQuadroCompleto},
    {"ERROR_0010", "ERROR_0010: Não leitura de quantidade de peças", kCompleto,
     "CCCCCCCCCSSSSSSSSSST00%12345g"},
    {"ERROR_0011", "Quantidade de peças abaixo do permitido", nullptr, nullptr},
    {"ERROR_0012", "Quantidade de peças acima do permitido", nullptr, nullptr},
    {"ERROR_0013", "Quantidade de OP acima do permitido", nullptr, nullptr},
    {"ERROR_0014", "Linha de produção não está ativa ou não pertence a linha automática", nullptr,
     nullptr},
    {"ERROR_0015", "Utilização de peso padrão fora do limite mínimo e máximo permitidos", nullptr,
     nullptr},
    {"ERROR_0016", "Item já concluído!", nullptr, nullptr},
    {"ERROR_0017",
     "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
     "matéria prima que entrou na produção!",
     nullptr, nullptr},
    {"ERROR_0018", "Coleta de amostra não realizada!", nullptr, nullptr},
    {"ERROR_0019", "Layout de etiqueta com diferença no tamanho de caracteres permitidos.", nullptr,
     nullptr},
    {"ERROR_0020", "Caixa selecionada para Coleta de Amostra.", nullptr, nullptr},
    {"ERROR_0021", "O.P já atingiu a quantidade de peso programada para este produto.", nullptr,
     nullptr},
    {"ERROR_0022", "Falta pesar o restante da O.P", nullptr, nullptr},
    {"ERROR_9992", "Erro na impressão da etiqueta testeira", nullptr, nullptr},
    {"ERROR_9993", "Erro ao montar estrutura de leitura: Quantidade de tag's divergente", nullptr,
     nullptr},
    {"ERROR_9994", "Erro ao buscar nomes da tag's na tabela de parâmetros", nullptr, nullptr},
    {"ERROR_9995", "Tag referente ao servidor divergente ou não parametrizada", nullptr, nullptr},
    {"ERROR_9996", "Tag referente ao identificador de leitura divergente ou não parametrizada",
     nullptr, nullptr},
    {"ERROR_9997", "Tag referente aos dados da balança divergente ou não parametrizada", nullptr,
     nullptr},
    {"ERROR_9998", "Tag referente a confirmação de leitura divergente ou não parametrizada",
     nullptr, nullptr},
    {"ERROR_9999", "Erro geral", nullptr, nullptr},
};

QString literal(const char *text)
{
    if (!text)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') +
           QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

TextStyle arial(qreal points, bool bold = false,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    TextStyle s;
    s.pointSize = points;
    s.bold = bold;
    s.alignment = alignment;
    return s;
}

// Columns of the table (millimetres from the band's left edge).
constexpr qreal kEsquerda = 2.38;
constexpr qreal kLargura = 197.64;
constexpr qreal kColunaDescricao = 31.74;
constexpr qreal kColunaExemplos = 122.0;
constexpr qreal kAltura = 10.85;
constexpr qreal kRecuo = 1.06;
constexpr qreal kLinhaGrade = 0.5;

} // namespace

RelatorioErros::RelatorioErros(QObject *parent)
    : QObject(parent), Q_ListError(kDataBase)
{
    setObjectName(QStringLiteral("ppRListError"));
    Q_ListError.setSql(SqlListError());
}

const QString &RelatorioErros::Titulo()
{
    static const QString titulo = QStringLiteral("Tabela de Erros do PLC / ERP");
    return titulo;
}

QStringList RelatorioErros::SqlListError()
{
    QStringList sql;
    for (const Linha &l : kLinhas) {
        if (!sql.isEmpty())
            sql.append(QStringLiteral("UNION ALL"));
        sql.append(QStringLiteral("SELECT %1 CODIGO, %2 DESCRICAO, %3 LABEL1, %4 LABEL2 FROM DUAL")
                       .arg(literal(l.codigo), literal(l.descricao), literal(l.label1),
                            literal(l.label2)));
    }
    return sql;
}

void RelatorioErros::ppRListErrorBeforePrint()
{
    if (!ppImage2.visible || ppImage2.tag == 1)
        return;
    ppImage2.tag = 1;
    try {
        if (const auto logo = BuscaLogotipoEmpresa())
            ppImage2.picture = *logo;
    } catch (...) {
        // A missing logo leaves the header without a picture.
    }
}

std::unique_ptr<report::Report> RelatorioErros::ppRListError()
{
    ppRListErrorBeforePrint();
    auto r = std::make_unique<report::Report>();
    r->setTitle(Titulo());
    r->setPage(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
               QMarginsF(6.35, 6.35, 6.35, 6.35));

    Band header(25.4);
    if (ppImage2.visible && !ppImage2.picture.isNull())
        header.add(Element::makeImage(QRectF(2.38, 0.53, 47.89, 16.14), ppImage2.picture));
    header.add(Element::makeText(QRectF(100.54, 2.11, 94.19, 9), Titulo(),
                                 arial(18, true, Qt::AlignRight | Qt::AlignTop)));
    header.add(
        Element::makeLine(QPointF(kEsquerda, 18.24), QPointF(kEsquerda + kLargura, 18.24), 0.75));
    header.add(
        Element::makeLine(QPointF(kEsquerda, 23.54), QPointF(kEsquerda + kLargura, 23.54), 0.75));
    header.add(Element::makeText(QRectF(2.38, 19.31, kColunaDescricao - 2.38, 4),
                                 QStringLiteral("Código DataMatrix"), arial(8, true)));
    header.add(Element::makeText(QRectF(31.74, 19.31, 60, 4), QStringLiteral("Descrição do Erro"),
                                 arial(8, true)));
    r->setHeader(header);

    const qreal direita = kEsquerda + kLargura;
    const int pos = Q_ListError.active() ? Q_ListError.recNo() - 1 : 0;
    if (Q_ListError.active()) {
        for (Q_ListError.first(); !Q_ListError.eof(); Q_ListError.next()) {
            Band row(kAltura);
            auto cell = [&](qreal left, qreal right) {
                Element frame =
                    Element::makeFrame(QRectF(left, 0, right - left, kAltura), kLinhaGrade);
                frame.stretches = true;
                row.add(frame);
            };
            cell(kEsquerda, kColunaDescricao);
            cell(kColunaDescricao, kColunaExemplos);
            cell(kColunaExemplos, direita);

            Element codigo = Element::makeText(
                QRectF(kEsquerda + kRecuo, kRecuo, kColunaDescricao - kEsquerda - 2 * kRecuo,
                       kAltura - 2 * kRecuo),
                Q_ListError.fieldByName(QStringLiteral("CODIGO")).asString(),
                arial(10, false, Qt::AlignCenter));
            codigo.stretches = true;
            row.add(codigo);

            TextStyle descricaoStyle = arial(9, false, Qt::AlignLeft | Qt::AlignVCenter);
            descricaoStyle.wordWrap = true;
            Element descricao = Element::makeText(
                QRectF(kColunaDescricao + kRecuo, kRecuo,
                       kColunaExemplos - kColunaDescricao - 2 * kRecuo, kAltura - 2 * kRecuo),
                Q_ListError.fieldByName(QStringLiteral("DESCRICAO")).asString(), descricaoStyle);
            descricao.grows = true;
            descricao.stretches = true;
            row.add(descricao);

            const qreal largura = direita - kColunaExemplos - 2 * kRecuo;
            const qreal meio = kAltura / 2;
            row.add(
                Element::makeText(QRectF(kColunaExemplos + kRecuo, kRecuo, largura, meio - kRecuo),
                                  Q_ListError.fieldByName(QStringLiteral("LABEL1")).asString(),
                                  arial(7, false, Qt::AlignHCenter | Qt::AlignBottom)));
            TextStyle vermelho = arial(7, true, Qt::AlignCenter);
            vermelho.color = Qt::red;
            row.add(Element::makeText(
                QRectF(kColunaExemplos + kRecuo, meio, largura, meio - kRecuo),
                Q_ListError.fieldByName(QStringLiteral("LABEL2")).asString(), vermelho));
            r->addDetail(row);
        }
        Q_ListError.moveTo(pos);
    }

    Band footer(8);
    footer.add(Element::makeLine(QPointF(kEsquerda, 1), QPointF(direita, 1), 0.75));
    const TextStyle rodape = arial(8);
    footer.add(Element::makeVariable(QRectF(kEsquerda, 2.5, 50, 4), Element::Variable::PageOfPages,
                                     QStringLiteral("Página %1 de %2"), rodape));
    TextStyle centro = rodape;
    centro.alignment = Qt::AlignHCenter | Qt::AlignTop;
    footer.add(Element::makeVariable(QRectF(70, 2.5, 60, 4), Element::Variable::DateTime,
                                     QStringLiteral("%1"), centro));
    TextStyle aDireita = rodape;
    aDireita.alignment = Qt::AlignRight | Qt::AlignTop;
    footer.add(Element::makeText(QRectF(direita - 71, 2.5, 70, 4),
                                 QStringLiteral("Zavra - Sistemas Corporativos"), aDireita));
    r->setFooter(footer);
    return r;
}
