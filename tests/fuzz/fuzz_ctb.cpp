// Plot style tables (.ctb). Each input is read twice: as a whole file, and as
// the text inside one (packed into a valid file here, since a mutated file
// rarely keeps its checksum). Any bytes give a table or an error; every entry
// is in range; the same bytes read the same way again; a packed text reads as
// the text itself does.

#include "fuzzcheck.h"

#include "plotstyletable.h"

#include <QtEndian>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

using cadplot::PlotStyle;
using cadplot::PlotStyleTable;

namespace {

// The lineweights a table without a custom_lineweight_table may give.
constexpr double kStandardLineweights[] = {0.00, 0.05, 0.09, 0.10, 0.13, 0.15, 0.18, 0.20, 0.25,
                                           0.30, 0.35, 0.40, 0.45, 0.50, 0.53, 0.60, 0.65, 0.70,
                                           0.80, 0.90, 1.00, 1.06, 1.20, 1.40, 1.58, 2.00, 2.11};

bool standardLineweight(double mm)
{
    for (const double known : kStandardLineweights)
        if (mm == known)
            return true;
    return false;
}

bool sameStyle(const PlotStyle& a, const PlotStyle& b)
{
    return a.color == b.color && a.screen == b.screen && a.lineweightMm == b.lineweightMm;
}

bool sameTable(const PlotStyleTable& a, const PlotStyleTable& b)
{
    if (a.description != b.description)
        return false;
    for (size_t i = 0; i < a.styles.size(); ++i)
        if (!sameStyle(a.styles[i], b.styles[i]))
            return false;
    return true;
}

void checkRanges(const PlotStyleTable& table, bool customLineweights)
{
    // Entry 0 is no colour index: nothing may set it.
    FUZZ_CHECK(sameStyle(table.styles[0], PlotStyle{}));
    for (int aci = 1; aci <= 255; ++aci) {
        const PlotStyle& s = table.styles[size_t(aci)];
        FUZZ_CHECK(!s.color || s.color->isValid());
        FUZZ_CHECK(s.screen >= 0 && s.screen <= 100);
        // A custom table may give any width up to 100 mm.
        FUZZ_CHECK(std::isfinite(s.lineweightMm) && s.lineweightMm >= 0 && s.lineweightMm <= 100);
        FUZZ_CHECK(customLineweights || standardLineweight(s.lineweightMm));
        FUZZ_CHECK(table.plotColor(aci, QColor(10, 200, 30)).isValid());
        FUZZ_CHECK(table.lineweightMm(aci, 0.25) > 0 && std::isfinite(table.lineweightMm(aci, 0.25)));
    }
}

// The text as a .ctb file: header, Adler-32 of the body, lengths, zlib body.
QByteArray packed(const QByteArray& text)
{
    const QByteArray withNul = text + '\0';
    uLongf bodyLength = compressBound(uLong(withNul.size()));
    std::vector<Bytef> body(bodyLength);
    if (compress2(body.data(), &bodyLength, reinterpret_cast<const Bytef*>(withNul.constData()), uLong(withNul.size()),
                  Z_BEST_SPEED) != Z_OK)
        std::abort();
    QByteArray file("PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec");
    uchar numbers[12];
    qToLittleEndian<quint32>(quint32(adler32(adler32(0, nullptr, 0), body.data(), uInt(bodyLength))), numbers);
    qToLittleEndian<quint32>(quint32(withNul.size()), numbers + 4);
    qToLittleEndian<quint32>(quint32(bodyLength), numbers + 8);
    file.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    file.append(reinterpret_cast<const char*>(body.data()), qsizetype(bodyLength));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // As a whole file.
    QString error;
    const auto table = cadplot::readCtb(bytes, &error);
    QString again;
    const auto table2 = cadplot::readCtb(bytes, &again);
    FUZZ_CHECK(table.has_value() == table2.has_value() && error == again);
    if (table) {
        const QByteArray text = cadplot::unpackCtb(bytes).text;
        checkRanges(*table, text.contains("custom_lineweight_table"));
        FUZZ_CHECK(sameTable(*table, *table2));
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }

    // As the text inside a file.
    const PlotStyleTable fromText = cadplot::parseCtbText(bytes);
    checkRanges(fromText, bytes.contains("custom_lineweight_table"));
    FUZZ_CHECK(sameTable(fromText, cadplot::parseCtbText(bytes)));
    QString packedError;
    const auto fromFile = cadplot::readCtb(packed(bytes), &packedError);
    FUZZ_CHECK(fromFile && packedError.isEmpty());
    FUZZ_CHECK(sameTable(*fromFile, fromText));
    return 0;
}
