#include "TextBlock.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
// Texts are measured at this resolution (about 2540 dpi), where rounding of
// glyph sizes no longer matters.
constexpr qreal kMeasurePxPerMm = 100.0;
constexpr qreal kWrapShare = 0.97;
} // namespace

TextBlock::TextBlock(const QString &text, const TextStyle &style, qreal widthMm) : m_style(style)
{
    QFont font = style.font();
    font.setPixelSize(qRound(style.emMm() * kMeasurePxPerMm));
    const QFontMetricsF metrics(font);
    m_lineHeightMm = metrics.lineSpacing() / kMeasurePxPerMm;
    m_ascentMm = metrics.ascent() / kMeasurePxPerMm;

    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = body.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (!style.wordWrap || paragraph.isEmpty()) {
            m_lines.append({paragraph, metrics.horizontalAdvance(paragraph) / kMeasurePxPerMm});
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A little room to spare: glyphs drawn at a device's own sizes
            // come out slightly wider or narrower than measured.
            line.setLineWidth(std::max<qreal>(widthMm * kWrapShare, 0.1) * kMeasurePxPerMm);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at a break belong to no line.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            m_lines.append({part, metrics.horizontalAdvance(part) / kMeasurePxPerMm});
        }
        layout.endLayout();
    }
}

qreal TextBlock::naturalWidthMm() const
{
    qreal widest = 0;
    for (const Line &line : m_lines)
        widest = std::max(widest, line.widthMm);
    return widest;
}

QStringList TextBlock::lines() const
{
    QStringList out;
    for (const Line &line : m_lines)
        out.append(line.text);
    return out;
}

void TextBlock::draw(QPainter &painter, const QRectF &boxMm, qreal pxPerMm) const
{
    if (m_lines.isEmpty())
        return;
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    painter.save();
    QFont font = m_style.font();
    font.setPointSizeF(m_style.emMm() * pxPerMm * 72.0 / (dpi > 0 ? dpi : 96));
    painter.setFont(font);
    painter.setPen(m_style.color);
    const Qt::Alignment a = m_style.alignment;
    qreal top = boxMm.top();
    if (a & Qt::AlignVCenter)
        top += (boxMm.height() - heightMm()) / 2;
    else if (a & Qt::AlignBottom)
        top += boxMm.height() - heightMm();
    for (const Line &line : m_lines) {
        qreal left = boxMm.left();
        if (a & Qt::AlignHCenter)
            left += (boxMm.width() - line.widthMm) / 2;
        else if (a & Qt::AlignRight)
            left += boxMm.width() - line.widthMm;
        painter.drawText(QPointF(left * pxPerMm, (top + m_ascentMm) * pxPerMm), line.text);
        top += m_lineHeightMm;
    }
    painter.restore();
}

} // namespace report
