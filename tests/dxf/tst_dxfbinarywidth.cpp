// The width of a binary DXF's group codes (one byte in R12, two later) comes
// from the file's structure, so an empty or missing $ACADVER cannot mislead it.

#include "dxfreader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Binary DXF bytes built group by group.
class BinaryDxf
{
public:
    explicit BinaryDxf(bool oneByteCodes) : m_one(oneByteCodes), m_bytes("AutoCAD Binary DXF\r\n\x1a\0", 22) {}

    BinaryDxf& text(int code, const char* value)
    {
        put(code);
        m_bytes += QByteArray(value);
        m_bytes += '\0';
        return *this;
    }
    BinaryDxf& real(int code, double v)
    {
        put(code);
        char raw[8];
        std::memcpy(raw, &v, 8); // little endian on the machines we build for
        m_bytes += QByteArray(raw, 8);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    void put(int code)
    {
        if (m_one && code < 255) {
            m_bytes += char(code);
            return;
        }
        if (m_one)
            m_bytes += '\xff';
        m_bytes += char(code & 0xff);
        m_bytes += char(code >> 8);
    }

    bool m_one;
    QByteArray m_bytes;
};

// A drawing with a header (its $ACADVER as given, or none) and one LINE.
QByteArray drawing(bool oneByteCodes, const char* acadVer)
{
    BinaryDxf d(oneByteCodes);
    d.text(0, "SECTION").text(2, "HEADER");
    if (acadVer)
        d.text(9, "$ACADVER").text(1, acadVer);
    d.text(9, "$LIMMAX").real(10, 841).real(20, 594);
    d.text(0, "ENDSEC").text(0, "SECTION").text(2, "ENTITIES");
    d.text(0, "LINE").text(8, "0").real(10, 1).real(20, 2).real(30, 0).real(11, 30).real(21, 40).real(31, 0);
    d.text(0, "ENDSEC").text(0, "EOF");
    return d.bytes();
}

TEST(BinaryDxfCodeWidth, TheStructureDecidesWhateverTheVersionSays)
{
    const struct
    {
        const char* name;
        bool oneByte;
        const char* acadVer;
    } cases[] = {
        {"R12, empty $ACADVER", true, ""},
        {"R12, no $ACADVER", true, nullptr},
        {"R12, AC1009", true, "AC1009"},
        {"R2000, empty $ACADVER", false, ""},
        {"R2000, no $ACADVER", false, nullptr},
        {"R2000, AC1015", false, "AC1015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DxfDrawing d;
        ASSERT_NO_THROW(d = readDxfData(drawing(c.oneByte, c.acadVer), QStringLiteral("width.dxf")));
        EXPECT_EQ(d.limMax[0], 841);
        EXPECT_EQ(d.limMax[1], 594);
        ASSERT_EQ(d.modelSpace.size(), 1);
        EXPECT_EQ(d.modelSpace[0].type, QStringLiteral("LINE"));
    }
}

} // namespace
