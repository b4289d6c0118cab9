#include "RelatorioInconsistencia.h"

#include "base/Utilitarios.h"
#include "platform/core/FormatSettings.h"

namespace RelatorioInconsistencia {

namespace {

using report::Band;
using report::Element;
using report::TextStyle;

TextStyle arial(qreal points, bool bold = false,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool wrap = false)
{
    TextStyle s;
    s.pointSize = points;
    s.bold = bold;
    s.alignment = alignment;
    s.wordWrap = wrap;
    return s;
}

struct Coluna {
    const char *titulo;
    const char *campo;
    qreal esquerda;
    qreal largura;
};

// Left to right on an A4 page less 10 mm margins (190 mm).
const Coluna kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 0, 15},
    {"Espécie", "ESPECIE", 17, 19},
    {"Documento", "DOCUMENTO", 38, 26},
    {"Descrição", "DESCRICAO_ERRO", 66, 74},
    {"Data", "DATA", 143, 18},
    {"Chave", "CHAVE", 163, 27},
};

constexpr qreal kLargura = 190;

QString texto(const db::Field &f)
{
    if (f.isNull())
        return QString();
    if (f.value().type() == core::VarType::DateTime)
        return core::moduleFormat().formatDateTime(f.asDateTime());
    return f.asString();
}

} // namespace

QStringList SqlInconsistencia()
{
    return {QStringLiteral("SELECT i.*, SUBSTR(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  FROM zavra_fis.inconsistencia_contabilizacao i"),
            QStringLiteral(" ORDER BY i.data, i.especie")};
}

QString EmpresaContabil()
{
    const core::Variant empresa = BuscaEmpresaAtual();
    return BuscaNomeEmpresa(empresa.isNull() ? 0 : empresa.toDouble());
}

QString PeriodoContabil()
{
    const QString hoje = core::moduleFormat().formatDate(DataHoraServidor());
    return hoje + QStringLiteral(" a ") + hoje;
}

QString Total(int linhas)
{
    QString n = QString::number(linhas);
    for (qsizetype i = n.size() - 3; i > 0; i -= 3)
        n.insert(i, core::moduleFormat().thousandSeparator);
    return QStringLiteral("Total:") + n;
}

std::unique_ptr<report::Report> Relatorio(db::Query &q, const QString &empresa,
                                          const QString &periodo, const QDateTime &emissao)
{
    auto r = std::make_unique<report::Report>();
    r->setTitle(QStringLiteral("Relação Inconsistências Contabilização"));
    r->setPage(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    r->setDate(emissao);

    Band header(31);
    header.add(Element::makeText(QRectF(0, 0, kLargura, 8),
                                 QStringLiteral("Relação Inconsistências Contabilização"),
                                 arial(14, true, Qt::AlignHCenter | Qt::AlignTop)));
    header.add(Element::makeText(QRectF(0, 11, 18, 5), QStringLiteral("Empresa:"), arial(9, true)));
    Element pplbEmpresa = Element::makeText(QRectF(18, 11, 110, 5), empresa, arial(9));
    header.add(pplbEmpresa);
    header.add(
        Element::makeText(QRectF(130, 11, 17, 5), QStringLiteral("Período:"), arial(9, true)));
    header.add(Element::makeText(QRectF(147, 11, 43, 5), periodo, arial(9)));
    header.add(Element::makeLine(QPointF(0, 23), QPointF(kLargura, 23), 0.75));
    for (const Coluna &c : kColunas)
        header.add(Element::makeText(QRectF(c.esquerda, 24.5, c.largura, 4),
                                     QString::fromUtf8(c.titulo), arial(8, true)));
    header.add(Element::makeLine(QPointF(0, 29.5), QPointF(kLargura, 29.5), 0.75));
    r->setHeader(header);

    if (q.active()) {
        const int atual = q.recNo() - 1;
        for (q.first(); !q.eof(); q.next()) {
            Band linha(5);
            for (const Coluna &c : kColunas) {
                Element e = Element::makeText(QRectF(c.esquerda, 0.5, c.largura, 4),
                                              texto(q.fieldByName(QString::fromLatin1(c.campo))),
                                              arial(8, false, Qt::AlignLeft | Qt::AlignTop, true));
                e.grows = true;
                linha.add(e);
            }
            r->addDetail(linha);
        }
        q.moveTo(atual);
    }

    Band footer(8);
    footer.add(Element::makeLine(QPointF(0, 1), QPointF(kLargura, 1), 0.75));
    footer.add(Element::makeText(QRectF(0, 2.5, 70, 4),
                                 QStringLiteral("Zavra - Sistemas Corporativos - RB"), arial(8)));
    footer.add(Element::makeVariable(QRectF(75, 2.5, 50, 4), Element::Variable::Date,
                                     QStringLiteral("Emissão: %1"),
                                     arial(8, false, Qt::AlignHCenter | Qt::AlignTop)));
    footer.add(Element::makeVariable(QRectF(150, 2.5, 40, 4), Element::Variable::PageNumber,
                                     QStringLiteral("Pag.: %1"),
                                     arial(8, false, Qt::AlignRight | Qt::AlignTop)));
    r->setFooter(footer);
    return r;
}

} // namespace RelatorioInconsistencia
