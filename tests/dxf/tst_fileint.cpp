// The one conversion of file numbers to integers: what it gives for values a
// damaged file holds, and a drawing whose hatch path flag no integer can hold.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "fileint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr long long kLlMax = std::numeric_limits<long long>::max();
constexpr long long kLlMin = std::numeric_limits<long long>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

TEST(FileInt, ClampTakesTheNearestEndAndCutsFractions)
{
    struct Case
    {
        double v;
        int lo, hi, expected;
    };
    const Case cases[] = {
        {kNaN, kIntMin, kIntMax, 0},
        {kNaN, 3, 9, 3},   // NaN: the value of the range nearest to 0
        {kNaN, -9, -3, -3},
        {kInf, kIntMin, kIntMax, kIntMax},
        {-kInf, kIntMin, kIntMax, kIntMin},
        {7e77, kIntMin, kIntMax, kIntMax},
        {-7e77, kIntMin, kIntMax, kIntMin},
        {2147483647.0, kIntMin, kIntMax, kIntMax},
        {2147483648.0, kIntMin, kIntMax, kIntMax},  // max + 1
        {2147483646.0, kIntMin, kIntMax, kIntMax - 1}, // max - 1
        {-2147483648.0, kIntMin, kIntMax, kIntMin},
        {-2147483649.0, kIntMin, kIntMax, kIntMin}, // min - 1
        {-2147483647.0, kIntMin, kIntMax, kIntMin + 1}, // min + 1
        {2.9, kIntMin, kIntMax, 2},
        {-2.9, kIntMin, kIntMax, -2},
        {0.5, 1, 5, 1},
        {5.5, 1, 5, 5},
        {1e7, 0, 1000000, 1000000},
        {-1, 0, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf::clampInt<int>(c.v, c.lo, c.hi), c.expected) << c.v << " in [" << c.lo << ", " << c.hi << "]";
}

TEST(FileInt, ClampToLongLongAtItsLimits)
{
    // 2^63 - 1 is no double: its neighbours are 2^63 (above the range) and 2^63 - 1024.
    EXPECT_EQ(dxf::clampInt<long long>(9223372036854775807.0), kLlMax);
    EXPECT_EQ(dxf::clampInt<long long>(9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ(dxf::clampInt<long long>(-9223372036854775808.0), kLlMin);
    EXPECT_EQ(dxf::clampInt<long long>(-1e19), kLlMin);
    EXPECT_EQ(dxf::clampInt<long long>(7e77), kLlMax);
    EXPECT_EQ(dxf::clampInt<long long>(kNaN), 0);
    EXPECT_EQ(dxf::clampInt<std::uint32_t>(-1.0), 0u);
    EXPECT_EQ(dxf::clampInt<std::uint32_t>(4294967296.0), 4294967295u);
}

TEST(FileInt, ClampBetweenIntegerTypes)
{
    EXPECT_EQ(dxf::clampInt<int>(kLlMax), kIntMax);
    EXPECT_EQ(dxf::clampInt<int>(kLlMin), kIntMin);
    EXPECT_EQ(dxf::clampInt<int>(-5LL, 0, 255), 0);
    EXPECT_EQ(dxf::clampInt<int>(300LL, 0, 255), 255);
    EXPECT_EQ(dxf::clampInt<std::uint8_t>(-1), 0);
    EXPECT_EQ(dxf::clampInt<std::int16_t>(40000u), 32767);
}

TEST(FileInt, ExactRefusesWhatIsNoIntegerOfTheType)
{
    struct Case
    {
        double v;
        std::optional<long long> expected;
    };
    const Case cases[] = {
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {7e77, std::nullopt},
        {-7e77, std::nullopt},
        {9223372036854775808.0, std::nullopt},   // 2^63: max + 1
        {9223372036854774784.0, 9223372036854774784LL}, // the largest double below it
        {-9223372036854775808.0, kLlMin},
        {-9223372036854777856.0, std::nullopt},  // the next double below min
        {2.5, std::nullopt},
        {-0.5, std::nullopt},
        {0.0, 0},
        {-0.0, 0},
        {42.0, 42},
        {-42.0, -42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxf::exactInt<long long>(c.v), c.expected) << c.v;
    EXPECT_EQ(dxf::exactInt<int>(2147483647.0), kIntMax);
    EXPECT_EQ(dxf::exactInt<int>(2147483648.0), std::nullopt);
    EXPECT_EQ(dxf::exactInt<int>(-2147483648.0), kIntMin);
    EXPECT_EQ(dxf::exactInt<int>(-2147483649.0), std::nullopt);
    EXPECT_EQ(dxf::exactInt<int>(kLlMax), std::nullopt);
    EXPECT_EQ(dxf::exactInt<int>(-7LL), -7);
    EXPECT_EQ(dxf::exactInt<unsigned>(-1), std::nullopt);
}

// A hatch whose path flag (group 92) is 7e77: the flag is refused, the path
// read as an edge path; the other hatches of the drawing still draw.
TEST(FileInt, HatchPathFlagBeyondEveryIntegerIsRefused)
{
    const QByteArray square = "93\n4\n72\n1\n10\n0\n20\n0\n11\n10\n21\n0\n72\n1\n10\n10\n20\n0\n11\n10\n21\n10\n"
                              "72\n1\n10\n10\n20\n10\n11\n0\n21\n10\n72\n1\n10\n0\n20\n10\n11\n0\n21\n0\n97\n0\n";
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (const char* flag : {"7E77", "-7E77", "nan", "2.5", "1"})
        dxf += "0\nHATCH\n8\n0\n62\n5\n70\n1\n91\n1\n92\n" + QByteArray(flag) + "\n" + square;
    dxf += "0\nENDSEC\n0\nEOF\n";
    const DxfDrawing d = readDxfData(dxf, QStringLiteral("flags.dxf"));
    ASSERT_TRUE(d.geometry);
    int fills = 0;
    for (const dxf::Item& item : d.geometry->items)
        fills += item.kind == dxf::Kind::Fill ? 1 : 0;
    // Every flag but the polyline bit (2) reads the edges: five filled squares.
    EXPECT_EQ(fills, 5);
}

} // namespace
