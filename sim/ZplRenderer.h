#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// A picture of ZPL labels as a 203 dpi printer (8 dots per millimetre) would
// print them, one dot per pixel, black on white.
//
// It draws what box and error labels use: ^XA/^XZ, ^PW/^LL (label size;
// defaultSize otherwise), ^LH, ^FO/^FT, ^A (font 0 and downloaded fonts are
// drawn with a sans font stretched to the field's height and width; the
// bitmap fonts likewise), ^A@, ^CF, ^FW, ^FD/^FS, ^FB (wrapping, "\&" line
// breaks, justification), ^FR, ^GB, ^BY, ^BC (Code 128 with its check
// character and interpretation line), ^FH hex escapes, ^CI (28 is UTF-8;
// every other character set is read as Latin-1), and the prefix changes
// ^CC/~CC, ^CT/~CT, ^CD/~CD. Other commands, and the field data of bar codes
// it does not know, are skipped.
//
// Thread-safety: drawing text needs the GUI application object; render on
// its thread.
class ZplRenderer {
public:
    static constexpr int kDotsPerMm = 8;

    ZplRenderer() = default;

    // Label size used when a label sets no ^PW/^LL: 100 x 150 mm.
    void setDefaultSize(QSize dots) { m_defaultSize = dots; }
    QSize defaultSize() const { return m_defaultSize; }

    // One picture per label (^XA ... ^XZ) of the job.
    QList<QImage> render(const QByteArray &zpl) const;
    // The job as one picture: its labels one below the other.
    QImage renderJob(const QByteArray &zpl) const;

private:
    QSize m_defaultSize{100 * kDotsPerMm, 150 * kDotsPerMm};
};
