// Plot style tables: the example tables read as ezdxf reads them, damaged
// files are refused, the built-in tables.

#include "plotstyletable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using cadplot::PlotStyleTable;

// A file that can't be opened gives the same empty bytes as an empty one, so the size checks and
// readCtb's refusal in the tests turn it into a failure.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A .ctb file around the text: header, Adler-32 of the body, lengths, body.
QByteArray packedCtb(QByteArray text)
{
    // The NUL goes in before compression, so it counts in the text length stored in the header.
    text += '\0';
    const QByteArray body = qCompress(text).sliced(4); // without Qt's length prefix
    quint32 a = 1, b = 0;
    // The sum runs over the compressed bytes. Where char is signed, a byte of 0x80 or more would
    // be added as a negative number without the cast. A body of the single byte 97 would give a =
    // 98 and b = 98, stored as 0x00620062.
    for (const char c : body) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // This text is 48 bytes long, so the checksum lies at 48, the text length at 52, the body
    // length at 56 and the body at 60. DamagedFilesAreRefused cuts and patches at these offsets.
    QByteArray file("PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec");
    uchar numbers[12];
    qToLittleEndian<quint32>((b << 16) | a, numbers);
    qToLittleEndian<quint32>(quint32(text.size()), numbers + 4);
    qToLittleEndian<quint32>(quint32(body.size()), numbers + 8);
    return file + QByteArray(reinterpret_cast<const char*>(numbers), 12) + body;
}

TEST(PlotStyleTables, ExampleTablesReadAsEzdxfReadsThem)
{
    const QJsonObject expected = QJsonDocument::fromJson(fileBytes(QStringLiteral(PLOTSTYLES_EXPECTED))).object();
    // An unreadable expected file parses to an empty object, and the loop below would then pass
    // without checking a table.
    ASSERT_GE(expected.size(), 4);
    for (auto table = expected.begin(); table != expected.end(); ++table) {
        SCOPED_TRACE(table.key().toStdString());
        QString error;
        const auto read = cadplot::readCtb(fileBytes(QStringLiteral(PLOTSTYLES_DIR "/") + table.key()), &error);
        ASSERT_TRUE(read) << error.toStdString();
        const QJsonObject want = table.value().toObject();
        EXPECT_EQ(read->description, want[u"description"].toString());
        const QJsonObject styles = want[u"styles"].toObject();
        for (int aci = 1; aci <= 255; ++aci) {
            const QJsonObject s = styles[QString::number(aci)].toObject();
            const cadplot::PlotStyle& got = read->styles[static_cast<size_t>(aci)];
            // A null colour means that the table sets none and the object keeps its own.
            if (s[u"color"].isNull()) {
                EXPECT_FALSE(got.color.has_value()) << aci;
            } else {
                ASSERT_TRUE(got.color.has_value()) << aci;
                const QJsonArray rgb = s[u"color"].toArray();
                EXPECT_EQ(got.color->rgb() & 0xffffff,
                          QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()).rgb() & 0xffffff) << aci;
            }
            EXPECT_EQ(got.screen, s[u"screen"].toInt()) << aci;
            EXPECT_NEAR(got.lineweightMm, s[u"lineweight"].toDouble(), 1e-6) << aci;
        }
    }
}

TEST(PlotStyleTables, PlotColourAppliesScreeningAndKeepsObjectColours)
{
    QString error;
    const auto screened = cadplot::readCtb(fileBytes(QStringLiteral(PLOTSTYLES_DIR "/screening 50%.ctb")), &error);
    ASSERT_TRUE(screened) << error.toStdString();
    // Red is already 255 and stays; green and blue go half way from 0 to white, 127.5, rounded to
    // 128.
    EXPECT_EQ(screened->plotColor(1, QColor(255, 0, 0)), QColor(255, 128, 128));
    const auto pens = cadplot::readCtb(fileBytes(QStringLiteral(PLOTSTYLES_DIR "/pens.ctb")), &error);
    ASSERT_TRUE(pens);
    EXPECT_EQ(pens->plotColor(1, QColor(255, 0, 0)), QColor(200, 0, 0));
    // Pen 2 sets neither colour nor width, so both calls hand back the object's own value passed
    // as the second argument.
    EXPECT_EQ(pens->plotColor(2, QColor(255, 255, 0)), QColor(255, 255, 0));
    EXPECT_NEAR(pens->lineweightMm(1, 0.25), 0.70, 1e-6);
    EXPECT_DOUBLE_EQ(pens->lineweightMm(2, 0.25), 0.25);

    const PlotStyleTable mono = PlotStyleTable::monochrome();
    EXPECT_EQ(mono.plotColor(3, QColor(0, 255, 0)), QColor(Qt::black));
    EXPECT_EQ(mono.plotColor(0, QColor(10, 200, 30)), QColor(Qt::black)) << "true colours too";
    EXPECT_EQ(PlotStyleTable::asDrawn().plotColor(0, QColor(10, 200, 30)), QColor(10, 200, 30));
}

TEST(PlotStyleTables, DamagedFilesAreRefused)
{
    const QByteArray good = fileBytes(QStringLiteral(PLOTSTYLES_DIR "/pens.ctb"));
    ASSERT_GT(good.size(), 60);
    QByteArray badChecksum = good;
    // Byte 100 lies in the body, so the stored checksum no longer matches.
    badChecksum[100] = char(badChecksum[100] ^ 0x55);
    QByteArray longHeader = good.left(48); // ezdxf's own writer: 8-byte numbers
    // Three 8-byte numbers take 24 bytes, which moves the body from 60 to 72.
    longHeader += QByteArray(24, '\0') + good.mid(60);
    QByteArray hugeLength = good;
    // Offset 52 is the text length, here nearly 4 GiB; a reader that believed it would try to
    // allocate that much.
    qToLittleEndian<quint32>(0xfffffff0u, hugeLength.data() + 52);
    // A small body may inflate a thousandfold: more than 1 MiB of text is no table.
    const QByteArray overMiB = packedCtb(QByteArray(1024 * 1024, '\n'));
    // 1048575 line feeds and the NUL make exactly 1048576 bytes, the largest text accepted;
    // overMiB is one byte longer.
    ASSERT_TRUE(cadplot::readCtb(packedCtb(QByteArray(1024 * 1024 - 1, '\n')), nullptr)) << "1 MiB with its NUL";
    const QByteArray cases[] = {QByteArray(), good.left(59), good.left(good.size() - 1), badChecksum, longHeader,
                                hugeLength, overMiB, QByteArray("PIAFILEVERSION_2.0,STBVER1,compress\r\npmzlibcodec") + good.mid(48)};
    for (const QByteArray& bytes : cases) {
        QString error;
        EXPECT_FALSE(cadplot::readCtb(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A custom lineweight that is no width (nan, inf, negative, absurdly wide)
// leaves the object's own, like one that is no number at all.
TEST(PlotStyleTables, ImplausibleCustomLineweightsLeaveTheObjectsOwn)
{
    // Block n of plot_style is colour n + 1, while lineweight=n picks entry n of the custom table.
    // So block 5 is colour 6 and gets entry 6, 0.35.
    const PlotStyleTable t = cadplot::parseCtbText("custom_lineweight_table{\n 1=nan\n 2=inf\n 3=-0.5\n 4=1e300\n"
                                                   " 5=abc\n 6=0.35\n}\nplot_style{\n"
                                                   " 0{\n  lineweight=1\n }\n 1{\n  lineweight=2\n }\n"
                                                   " 2{\n  lineweight=3\n }\n 3{\n  lineweight=4\n }\n"
                                                   " 4{\n  lineweight=5\n }\n 5{\n  lineweight=6\n }\n}\n");
    for (int aci = 1; aci <= 5; ++aci) {
        // 0.0 is how a style stores "no width of its own", which makes lineweightMm() return the
        // object's 0.25.
        EXPECT_EQ(t.styles[size_t(aci)].lineweightMm, 0.0) << aci;
        EXPECT_EQ(t.lineweightMm(aci, 0.25), 0.25) << aci;
    }
    EXPECT_DOUBLE_EQ(t.lineweightMm(6, 0.25), 0.35);
}

// Blocks nested far deeper than a table's two levels are passed over: a
// small file must not build a deep tree (nor overflow the stack freeing it),
// and what follows them still reads.
TEST(PlotStyleTables, DeeplyNestedBlocksArePassedOver)
{
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += "x{\n";
    text += "plot_style{\n 0{\n  screen=10\n }\n}\n";
    for (int i = 0; i < 200000; ++i)
        text += "}\n";
    text += "plot_style{\n 1{\n  screen=20\n }\n}\n";
    const PlotStyleTable t = cadplot::parseCtbText(text);
    // 100 is what a style holds when no screen value was read for it. The second plot_style is
    // seen only if the closing braces are counted back to the top level.
    EXPECT_EQ(t.styles[1].screen, 100) << "inside the skipped blocks";
    EXPECT_EQ(t.styles[2].screen, 20);
}

} // namespace
