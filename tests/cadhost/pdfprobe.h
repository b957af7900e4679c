/*
 * Runs poppler's command-line programs on a finished PDF and turns what they produce into values a
 * test can compare. The text side parses the output of pdfinfo and pdftotext; the pixel side has
 * pdftoppm render the first page, and the image is then scanned with a per-pixel test such as red
 * or dark. Failure has no channel of its own: a tool that cannot run yields an empty string, and
 * from that an invalid size, no words or a null image.
 */
#pragma once

// Looks into PDF files with poppler's tools: page size, text, pixels.

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace pdfprobe {

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page in millimetres, as pdfinfo reports it.
inline QSizeF pageSizeMm(const QString& pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                       .match(run(QStringLiteral("pdfinfo"), {pdf}));
    if (!m.hasMatch())
        return {};
    // A point is 1/72 inch, so 1190.55 pts x 25.4 / 72 = 420 mm.
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}

inline QString text(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// A word pdftotext finds, and its box in millimetres from the page's lower
// left corner, y up: box.top() is its lowest y.
struct Word
{
    QString text;
    QRectF box;
};

// Every word of the first page, whose height is pageHeightMm.
inline std::vector<Word> words(const QString& pdf, double pageHeightMm)
{
    const QString xml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    constexpr double mm = 25.4 / 72;
    std::vector<Word> out;
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // pdftotext counts y downwards, so yMax is the word's bottom edge and becomes the low y:
        // 72 pts on a 297 mm page gives 297 - 25.4 = 271.6.
        const QPointF low(m.captured(1).toDouble() * mm, pageHeightMm - m.captured(4).toDouble() * mm);
        const QPointF high(m.captured(3).toDouble() * mm, pageHeightMm - m.captured(2).toDouble() * mm);
        out.push_back({m.captured(5), QRectF(low, high)});
    }
    return out;
}

inline QImage raster(const QString& pdf, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    // With -singlefile no page number is added to the name, so the file is exactly base + ".png".
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                                      QString::number(dpi), pdf, base});
    // boxMm and count read scan lines as QRgb, which needs this format of four bytes a pixel.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The box, in mm from the top left, of the pixels that pass the test.
template <class Test>
QRectF boxMm(const QImage& image, int dpi, Test test)
{
    // An inverted box: x1 stays at -1 when no pixel passes.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (test(line[x])) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return {};
    const double mm = 25.4 / dpi;
    // The + 1 takes in the last pixel's full width: columns 0 to 99 at 100 dpi make 25.4 mm.
    return QRectF(QPointF(x0 * mm, y0 * mm), QPointF((x1 + 1) * mm, (y1 + 1) * mm));
}

template <class Test>
int count(const QImage& image, Test test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += test(line[x]) ? 1 : 0;
    }
    return n;
}

inline bool red(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }
inline bool yellow(QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 90; }
// Greys, such as smoothed black edges, have equal channels and do not count.
inline bool coloured(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 24;
}
// Pure red is dark as well: qGray makes it 255 x 11 / 32 = 87.
inline bool dark(QRgb c) { return qGray(c) < 100; }

} // namespace pdfprobe
