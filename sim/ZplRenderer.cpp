#include "ZplRenderer.h"

#include "Code128.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using Drawing = std::function<void(QPainter &)>;

struct Font {
    QChar name = QLatin1Char('A');
    QChar orientation = QLatin1Char('N');
    int height = 9;
    int width = 5;
};

struct Block {
    int width = 0;
    int lines = 1;
    int spacing = 0;
    QChar justification = QLatin1Char('L');
    int indent = 0;
};

struct Barcode {
    QChar orientation = QLatin1Char('N');
    int height = 0;
    bool line = true;
    bool lineAbove = false;
    Code128::Mode mode = Code128::Mode::Normal;
};

struct Box {
    int width = 1;
    int height = 1;
    int thickness = 1;
    bool white = false;
    int rounding = 0;
};

// What one field (^FO ... ^FS) carries until its ^FS.
struct Field {
    int x = 0;
    int y = 0;
    bool typeset = false;
    std::optional<Font> font;
    std::optional<Block> block;
    std::optional<Barcode> barcode;
    bool otherBarcode = false;
    std::optional<Box> box;
    bool reverse = false;
    std::optional<char> hexIndicator;
    QByteArray data;
    bool hasData = false;
};

int number(const QStringList &params, int index, int fallback)
{
    if (index >= params.size())
        return fallback;
    bool ok = false;
    const double v = params.at(index).trimmed().toDouble(&ok);
    return ok ? static_cast<int>(v) : fallback;
}

QChar letter(const QStringList &params, int index, QChar fallback)
{
    if (index >= params.size() || params.at(index).trimmed().isEmpty())
        return fallback;
    return params.at(index).trimmed().at(0).toUpper();
}

bool scalable(QChar fontName)
{
    return fontName == QLatin1Char('0') || fontName == QLatin1Char('@') ||
           (fontName >= QLatin1Char('1') && fontName <= QLatin1Char('9'));
}

// The printer's capitals take about 72 % of a field's height, and its
// baseline sits at 78 % of it below the field's top.
constexpr qreal kCapitals = 0.72;
constexpr qreal kBaseline = 0.78;

// A font whose capitals are as tall as the printer's in a `height` dot field.
QFont qtFont(QChar fontName, int height)
{
    QFont f;
    if (scalable(fontName)) {
        f.setFamilies({QStringLiteral("Nimbus Sans Narrow"),
                       QStringLiteral("Liberation Sans Narrow"),
                       QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
        f.setBold(true);
    } else {
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Nimbus Mono PS"),
                       QStringLiteral("Monospace")});
    }
    f.setStyleStrategy(QFont::NoAntialias);
    f.setPixelSize(100);
    qreal capitals = QFontMetricsF(f).capHeight();
    if (capitals <= 0)
        capitals = 70;
    f.setPixelSize(std::max(1, qRound(100.0 * kCapitals * height / capitals)));
    return f;
}

qreal angle(QChar orientation)
{
    switch (orientation.unicode()) {
    case u'R':
        return 90;
    case u'I':
        return 180;
    case u'B':
        return 270;
    default:
        return 0;
    }
}

// Places a drawing of `size` (drawn from 0,0) at the field's origin: its
// upper left corner at x,y after rotation (^FO), or its baseline / bottom
// left there (^FT).
QTransform placement(QChar orientation, QSizeF size, qreal baseline, int x, int y, bool typeset)
{
    QTransform rotation;
    rotation.rotate(angle(orientation));
    if (typeset)
        return QTransform::fromTranslate(0, -baseline) * rotation * QTransform::fromTranslate(x, y);
    const QRectF bounds = rotation.mapRect(QRectF(QPointF(0, 0), size));
    return rotation * QTransform::fromTranslate(x - bounds.left(), y - bounds.top());
}

void setInk(QPainter &p, bool reverse, bool white = false)
{
    if (reverse) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.setBrush(Qt::white);
    } else {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(white ? Qt::white : Qt::black);
        p.setBrush(white ? Qt::white : Qt::black);
    }
}

// Splits a block's text into its lines: "\&" breaks, words wrap at the
// block's width.
QStringList wrap(const QString &text, const Block &block, const QFontMetricsF &metrics,
                 qreal scaleX)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QStringLiteral("\\&"))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            const qreal indent = lines.isEmpty() ? 0 : block.indent;
            if (!line.isEmpty() &&
                metrics.horizontalAdvance(candidate) * scaleX + indent > block.width) {
                lines.append(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.append(line);
    }
    const int maximum = std::max(1, block.lines);
    if (lines.size() > maximum) {
        // The printer prints what does not fit over the last line.
        const QStringList rest = lines.mid(maximum - 1);
        lines = lines.mid(0, maximum - 1);
        lines.append(rest.join(QLatin1Char(' ')));
    }
    return lines;
}

// Runs a job's commands: each ^XA ... ^XZ becomes a picture. The label
// size, prefixes and defaults carry from one label to the next, as a printer
// keeps them.
class Job {
public:
    explicit Job(QSize size) : m_size(size) {}

    void run(const QByteArray &zpl);
    const QList<QImage> &labels() const { return m_labels; }

private:
    void command(const QString &name, const QByteArray &raw);
    void endField();
    void endLabel();
    void drawText(const Field &f, const QString &text);
    void drawBarcode(const Field &f, const QString &text);
    void drawBox(const Field &f);
    QString decode(const Field &f) const;
    Font currentFont(const Field &f) const;
    QStringList params(const QByteArray &raw) const;

    QSize m_size;
    QChar m_format{u'^'};
    QChar m_control{u'~'};
    QChar m_delimiter{u','};
    int m_homeX = 0;
    int m_homeY = 0;
    int m_moduleWidth = 2;
    int m_barcodeHeight = 10;
    Font m_defaultFont;
    QChar m_defaultOrientation{u'N'};
    int m_charset = 0;
    bool m_inLabel = false;
    Field m_field;
    QList<Drawing> m_drawings;
    QList<QImage> m_labels;
};

QStringList Job::params(const QByteArray &raw) const
{
    QString text = QString::fromLatin1(raw);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.split(m_delimiter);
}

void Job::run(const QByteArray &zpl)
{
    const qsizetype n = zpl.size();
    qsizetype pos = 0;
    while (pos < n) {
        const char c = zpl.at(pos);
        if (c != m_format.toLatin1() && c != m_control.toLatin1()) {
            ++pos;
            continue;
        }
        const bool control = c == m_control.toLatin1();
        qsizetype p = pos + 1;
        QString name;
        if (!control && p < n && QChar::fromLatin1(zpl.at(p)).toUpper() == QLatin1Char('A')) {
            name = QStringLiteral("A");
            ++p;
        } else {
            while (p < n && name.size() < 2) {
                const char k = zpl.at(p++);
                if (k != '\r' && k != '\n')
                    name += QChar::fromLatin1(k).toUpper();
            }
        }
        if (name == QLatin1String("CC") || name == QLatin1String("CT") ||
            name == QLatin1String("CD")) {
            // The next character, whatever it is, becomes the new prefix.
            if (p < n) {
                const QChar next = QChar::fromLatin1(zpl.at(p++));
                if (name == QLatin1String("CC"))
                    m_format = next;
                else if (name == QLatin1String("CT"))
                    m_control = next;
                else
                    m_delimiter = next;
            }
            pos = p;
            continue;
        }
        // Parameters run to the next command; field data only ends at the
        // next format command, so the control prefix is data there.
        const bool data = !control && (name == QLatin1String("FD") || name == QLatin1String("FV"));
        qsizetype end = p;
        while (end < n && zpl.at(end) != m_format.toLatin1() &&
               (data || zpl.at(end) != m_control.toLatin1()))
            ++end;
        const QByteArray raw = zpl.mid(p, end - p);
        pos = end;
        if (control)
            continue;
        if (name == QLatin1String("XA")) {
            m_inLabel = true;
            m_field = Field();
            m_drawings.clear();
        } else if (m_inLabel) {
            command(name, raw);
        }
    }
    // A job cut short still shows what it had.
    if (m_inLabel)
        endLabel();
}

void Job::endLabel()
{
    endField();
    m_inLabel = false;
    QImage image(m_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    for (const Drawing &d : std::as_const(m_drawings))
        d(p);
    p.end();
    m_drawings.clear();
    m_labels.append(image.convertToFormat(QImage::Format_Grayscale8));
}

void Job::command(const QString &name, const QByteArray &raw)
{
    if (name == QLatin1String("XZ")) {
        endLabel();
        return;
    }
    if (name == QLatin1String("FD") || name == QLatin1String("FV")) {
        QByteArray d = raw;
        d.replace("\r", "").replace("\n", "");
        m_field.data += d;
        m_field.hasData = true;
        return;
    }
    const QStringList p = params(raw);
    if (name == QLatin1String("FS")) {
        endField();
    } else if (name == QLatin1String("FO") || name == QLatin1String("FT")) {
        m_field.x = m_homeX + number(p, 0, 0);
        m_field.y = m_homeY + number(p, 1, 0);
        m_field.typeset = name == QLatin1String("FT");
    } else if (name == QLatin1String("A")) {
        // ^Afo,h,w: the font's name is the first character.
        const QString all =
            QString::fromLatin1(raw).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        Font f = m_defaultFont;
        f.name = all.isEmpty() ? f.name : all.at(0).toUpper();
        QStringList q = all.mid(1).split(m_delimiter);
        f.orientation = letter(q, 0, m_defaultOrientation);
        int h = number(q, 1, 0);
        int w = number(q, 2, 0);
        if (h <= 0 && w <= 0) {
            h = m_defaultFont.height;
            w = m_defaultFont.width;
        } else if (h <= 0) {
            h = w;
        } else if (w <= 0) {
            w = scalable(f.name) ? h : h * 5 / 9;
        }
        f.height = h;
        f.width = w;
        m_field.font = f;
    } else if (name == QLatin1String("CF")) {
        m_defaultFont.name = letter(p, 0, m_defaultFont.name);
        int h = number(p, 1, 0);
        int w = number(p, 2, 0);
        if (h > 0 && w <= 0)
            w = scalable(m_defaultFont.name) ? h : h * 5 / 9;
        if (w > 0 && h <= 0)
            h = w;
        if (h > 0) {
            m_defaultFont.height = h;
            m_defaultFont.width = w;
        }
    } else if (name == QLatin1String("FW")) {
        m_defaultOrientation = letter(p, 0, m_defaultOrientation);
    } else if (name == QLatin1String("FB")) {
        Block b;
        b.width = number(p, 0, 0);
        b.lines = number(p, 1, 1);
        b.spacing = number(p, 2, 0);
        b.justification = letter(p, 3, QLatin1Char('L'));
        b.indent = number(p, 4, 0);
        m_field.block = b;
    } else if (name == QLatin1String("FR")) {
        m_field.reverse = true;
    } else if (name == QLatin1String("FH")) {
        const QString t = QString::fromLatin1(raw).trimmed();
        m_field.hexIndicator = t.isEmpty() ? '_' : t.at(0).toLatin1();
    } else if (name == QLatin1String("GB")) {
        Box b;
        b.thickness = std::max(1, number(p, 2, 1));
        b.width = std::max(b.thickness, number(p, 0, b.thickness));
        b.height = std::max(b.thickness, number(p, 1, b.thickness));
        b.white = letter(p, 3, QLatin1Char('B')) == QLatin1Char('W');
        b.rounding = std::clamp(number(p, 4, 0), 0, 8);
        m_field.box = b;
    } else if (name == QLatin1String("BY")) {
        m_moduleWidth = std::clamp(number(p, 0, m_moduleWidth), 1, 10);
        m_barcodeHeight = std::max(1, number(p, 2, m_barcodeHeight));
    } else if (name == QLatin1String("BC")) {
        Barcode b;
        b.orientation = letter(p, 0, m_defaultOrientation);
        b.height = number(p, 1, m_barcodeHeight);
        b.line = letter(p, 2, QLatin1Char('Y')) == QLatin1Char('Y');
        b.lineAbove = letter(p, 3, QLatin1Char('N')) == QLatin1Char('Y');
        const QChar mode = letter(p, 5, QLatin1Char('N'));
        b.mode = mode == QLatin1Char('A') || mode == QLatin1Char('D') ? Code128::Mode::Automatic
                                                                      : Code128::Mode::Normal;
        m_field.barcode = b;
    } else if (name.size() == 2 && name.at(0) == QLatin1Char('B')) {
        // A bar code this picture does not draw: its data is no text.
        m_field.otherBarcode = true;
    } else if (name == QLatin1String("CI")) {
        m_charset = number(p, 0, 0);
    } else if (name == QLatin1String("PW")) {
        const int w = number(p, 0, 0);
        if (w > 0)
            m_size.setWidth(w);
    } else if (name == QLatin1String("LL")) {
        const int l = number(p, 0, 0);
        if (l > 0)
            m_size.setHeight(l);
    } else if (name == QLatin1String("LH")) {
        m_homeX = number(p, 0, 0);
        m_homeY = number(p, 1, 0);
    }
}

QString Job::decode(const Field &f) const
{
    QByteArray bytes;
    if (f.hexIndicator) {
        const char mark = *f.hexIndicator;
        for (qsizetype i = 0; i < f.data.size(); ++i) {
            if (f.data.at(i) == mark && i + 2 < f.data.size()) {
                bool ok = false;
                const int v = f.data.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    bytes.append(static_cast<char>(v));
                    i += 2;
                    continue;
                }
            }
            bytes.append(f.data.at(i));
        }
    } else {
        bytes = f.data;
    }
    if (m_charset == 28)
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

Font Job::currentFont(const Field &f) const
{
    if (f.font)
        return *f.font;
    Font d = m_defaultFont;
    d.orientation = m_defaultOrientation;
    return d;
}

void Job::endField()
{
    const Field f = m_field;
    m_field = Field();
    if (f.box) {
        drawBox(f);
        return;
    }
    if (!f.hasData || f.otherBarcode)
        return;
    const QString text = decode(f);
    if (f.barcode)
        drawBarcode(f, text);
    else
        drawText(f, text);
}

void Job::drawText(const Field &f, const QString &text)
{
    const Font font = currentFont(f);
    m_drawings.append([f, font, text](QPainter &p) {
        const QFont q = qtFont(font.name, font.height);
        const QFontMetricsF metrics(q);
        const qreal scaleX =
            scalable(font.name)
                ? static_cast<qreal>(font.width) / font.height
                : font.width / std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
        QStringList lines;
        Block block;
        if (f.block) {
            block = *f.block;
            lines = wrap(text, block, metrics, scaleX);
        } else {
            lines = {text};
            block.width = qCeil(metrics.horizontalAdvance(text) * scaleX);
        }
        const qreal lineHeight = font.height + block.spacing;
        const QSizeF size(block.width, lineHeight * lines.size() - block.spacing);
        const QTransform place =
            placement(font.orientation, size, kBaseline * font.height, f.x, f.y, f.typeset);
        p.save();
        setInk(p, f.reverse);
        p.setFont(q);
        for (int i = 0; i < lines.size(); ++i) {
            const qreal width = metrics.horizontalAdvance(lines.at(i)) * scaleX;
            qreal x = (i > 0 && f.block) ? block.indent : 0;
            if (block.justification == QLatin1Char('C'))
                x = (block.width - width) / 2;
            else if (block.justification == QLatin1Char('R'))
                x = block.width - width;
            p.setTransform(QTransform::fromScale(scaleX, 1) *
                           QTransform::fromTranslate(x, i * lineHeight) * place);
            p.drawText(QPointF(0, kBaseline * font.height), lines.at(i));
        }
        p.restore();
    });
}

void Job::drawBarcode(const Field &f, const QString &text)
{
    const Barcode b = *f.barcode;
    const std::optional<QList<int>> values = Code128::encode(text, b.mode);
    if (!values)
        return;
    const QString modules = Code128::modules(*values);
    const QString readable = Code128::humanReadable(text, b.mode);
    const int module = m_moduleWidth;
    m_drawings.append([f, b, modules, readable, module](QPainter &p) {
        const int barsWidth = static_cast<int>(modules.size()) * module;
        const int textHeight = std::max(18, module * 9);
        const int gap = module * 2;
        const int lineSpace = b.line ? textHeight + gap : 0;
        const int barsTop = b.line && b.lineAbove ? lineSpace : 0;
        const QSizeF size(barsWidth, b.height + lineSpace);
        // ^FT places the bars' bottom left corner.
        const QTransform place =
            placement(b.orientation, size, barsTop + b.height, f.x, f.y, f.typeset);
        p.save();
        p.setTransform(place);
        setInk(p, f.reverse);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < modules.size();) {
            if (modules.at(i) != QLatin1Char('1')) {
                ++i;
                continue;
            }
            int j = i;
            while (j < modules.size() && modules.at(j) == QLatin1Char('1'))
                ++j;
            p.drawRect(QRect(i * module, barsTop, (j - i) * module, b.height));
            i = j;
        }
        if (b.line) {
            const QFont q = qtFont(QLatin1Char('0'), textHeight);
            const QFontMetricsF metrics(q);
            setInk(p, f.reverse);
            p.setFont(q);
            const qreal x = (barsWidth - metrics.horizontalAdvance(readable)) / 2;
            const qreal top = b.lineAbove ? 0 : b.height + gap;
            p.drawText(QPointF(x, top + kBaseline * textHeight), readable);
        }
        p.restore();
    });
}

void Job::drawBox(const Field &f)
{
    const Box b = *f.box;
    m_drawings.append([f, b](QPainter &p) {
        const QTransform place =
            placement(QLatin1Char('N'), QSizeF(b.width, b.height), b.height, f.x, f.y, f.typeset);
        const qreal radius = b.rounding / 8.0 * std::min(b.width, b.height) / 2.0;
        QPainterPath outer;
        outer.addRoundedRect(QRectF(0, 0, b.width, b.height), radius, radius);
        QPainterPath shape = outer;
        const int innerW = b.width - 2 * b.thickness;
        const int innerH = b.height - 2 * b.thickness;
        if (innerW > 0 && innerH > 0) {
            const qreal innerRadius = std::max<qreal>(0, radius - b.thickness);
            QPainterPath inner;
            inner.addRoundedRect(QRectF(b.thickness, b.thickness, innerW, innerH), innerRadius,
                                 innerRadius);
            shape = outer.subtracted(inner);
        }
        p.save();
        p.setTransform(place);
        setInk(p, f.reverse, b.white);
        p.setPen(Qt::NoPen);
        p.drawPath(shape);
        p.restore();
    });
}

} // namespace

QList<QImage> ZplRenderer::render(const QByteArray &zpl) const
{
    Job job(m_defaultSize);
    job.run(zpl);
    return job.labels();
}

QImage ZplRenderer::renderJob(const QByteArray &zpl) const
{
    const QList<QImage> labels = render(zpl);
    if (labels.isEmpty())
        return {};
    if (labels.size() == 1)
        return labels.first();
    constexpr int kGap = 2 * kDotsPerMm;
    int width = 0;
    int height = 0;
    for (const QImage &l : labels) {
        width = std::max(width, l.width());
        height += l.height() + kGap;
    }
    QImage job(width, height - kGap, QImage::Format_Grayscale8);
    job.fill(QColor(160, 160, 160));
    QPainter p(&job);
    int y = 0;
    for (const QImage &l : labels) {
        p.drawImage(0, y, l);
        y += l.height() + kGap;
    }
    p.end();
    return job;
}
