// Text layout: the first byte picks the frame (width, attachment, columns,
// line spacing, TEXT justification and flags), the rest is MTEXT contents or
// a TEXT value. Whatever the codes, every run and line lands at a finite
// place, no run is taller than the height codes may make it, and the runs
// hold no more characters than came in (plus what stacks and escapes add).

#include "fuzzcheck.h"

#include "mtextlayout.h"

#include <cmath>
#include <cstdint>

namespace {

// Latin glyphs 0.6 cap heights wide, CJK 1: no fonts needed.
class Measure : public cadplot::TextMeasure
{
public:
    double advance(const cadplot::FontRequest&, QStringView text) override
    {
        double w = 0;
        for (const QChar c : text)
            w += c.unicode() >= 0x2E80 ? 1.0 : 0.6;
        return w;
    }
    double descent(const cadplot::FontRequest&) override { return 0.25; }
};

void check(const cadplot::TextBlock& block, qsizetype inputSize, double height)
{
    qsizetype characters = 0;
    for (const cadplot::TextRun& run : block.runs) {
        FUZZ_CHECK(std::isfinite(run.origin.x()) && std::isfinite(run.origin.y()));
        FUZZ_CHECK(std::isfinite(run.advance));
        FUZZ_CHECK(run.format.height > 0 && run.format.height <= height * 1000);
        characters += run.text.size();
    }
    for (const cadplot::TextStroke& s : block.strokes)
        FUZZ_CHECK(std::isfinite(s.from.x()) && std::isfinite(s.from.y()) && std::isfinite(s.to.x()));
    FUZZ_CHECK(characters <= 2 * inputSize + 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t frame = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Measure measure;
    cadplot::MTextParams m;
    m.format.height = 2.5;
    m.width = (frame & 3) * 10.0;
    m.attachment = 1 + (frame >> 2) % 9;
    m.lineSpacing = (frame & 16) ? 2 : 1;
    m.spacingStyle = (frame & 32) ? 2 : 1;
    if (frame & 64) {
        m.columnCount = 2;
        m.columnWidth = 20;
        m.gutter = 2;
        m.columnHeight = (frame & 128) ? 10 : 0;
    }
    check(cadplot::layoutMText(text, m, measure), text.size(), m.format.height);
    cadplot::TextParams t;
    t.format.height = 2.5;
    t.hAlign = frame % 6;
    t.vAlign = (frame >> 3) % 4;
    t.fitLength = (frame & 64) ? 30 : 0;
    t.backward = frame & 128;
    check(cadplot::layoutText(text, t, measure), text.size(), t.format.height);
    return 0;
}
