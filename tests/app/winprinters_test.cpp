// The Windows printers against what the spooler answers itself (Wine has a
// printer setup of its own), and the unpacking of a driver's paper names.

#include "plotting/winprinters.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The spooler's names at another level than ours, with its own buffer.
QStringList spoolerNames()
{
    DWORD needed = 0, returned = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // With no buffer this call only reports the bytes needed; its failure is expected and ignored.
    EnumPrintersW(flags, nullptr, 1, nullptr, 0, &needed, &returned);
    // The extra byte keeps the buffer from being empty when nothing is listed.
    std::vector<BYTE> buffer(needed + 1);
    if (!EnumPrintersW(flags, nullptr, 1, buffer.data(), DWORD(buffer.size()), &needed, &returned))
        return {};
    QStringList names;
    // The structures lie at the front of the buffer and their pName pointers lead to strings in
    // it, so the names are copied out before it goes.
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        names << QString::fromWCharArray(info[i].pName);
    return names;
}

TEST(WinPrintersTest, TheListDefaultAndPapersAreTheSpoolersAndTheDriversAnswers)
{
    WinPrinters printers;
    const QStringList names = printers.printerNames();
    // List equality also compares the order.
    EXPECT_EQ(names, spoolerNames());
    // winprinters-with-cups names the queues its private CUPS gives Wine.
    const QStringList expected = qEnvironmentVariable("TARNWICK_EXPECT_PRINTERS").split(u',', Qt::SkipEmptyParts);
    // With the variable unset the list is empty and nothing is demanded. This runs before the
    // skip, so an expected printer that is missing still fails the test.
    for (const QString& name : expected)
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    if (names.isEmpty())
        GTEST_SKIP() << "this Wine prefix lists no printers (no CUPS queue reached Wine's spooler); "
                        "winprinters-with-cups runs this test with some";

    wchar_t defaultName[512] = {};
    DWORD size = 512;
    if (GetDefaultPrinterW(defaultName, &size))
        EXPECT_EQ(printers.defaultPrinter(), std::optional<QString>(QString::fromWCharArray(defaultName)));
    else
        EXPECT_EQ(printers.defaultPrinter(), std::nullopt);

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const auto* device = reinterpret_cast<const wchar_t*>(name.utf16());
        // Without an output buffer the driver returns just the number of papers, or a negative
        // number on failure, which paperNames() must turn into an exception.
        const int count = DeviceCapabilitiesW(device, nullptr, DC_PAPERNAMES, nullptr, nullptr);
        if (count < 0) {
            EXPECT_THROW(printers.paperNames(name), PaperQueryError);
            continue;
        }
        // Each name takes a fixed 64 units; the spare entry keeps the buffer non-empty for a count
        // of 0. Three papers get 256 units.
        std::vector<wchar_t> entries(size_t(count) * 64 + 64, L'\0');
        ASSERT_EQ(DeviceCapabilitiesW(device, nullptr, DC_PAPERNAMES, entries.data(), nullptr), count);
        QStringList papers;
        for (int i = 0; i < count; ++i) {
            // The length is capped at 64 because a name that fills its entry has no NUL, and
            // reading on would run into the next one.
            const wchar_t* entry = entries.data() + i * 64;
            papers << QString::fromWCharArray(entry, int(wcsnlen(entry, 64)));
        }
        EXPECT_EQ(printers.paperNames(name), papers);
        // The plot choices look for these names exactly.
        if (expected.contains(name)) {
            EXPECT_TRUE(papers.contains(u"A4"_s) && papers.contains(u"A3"_s)) << papers.join(u'|').toStdString();
        }
    }
}

TEST(WinPrintersTest, APrinterTheSpoolerDoesNotKnowFailsItsPaperQuery)
{
    WinPrinters printers;
    EXPECT_THROW(printers.paperNames(u"存在しないプリンター 0f3a"_s), PaperQueryError);
}

TEST(WinPrintersTest, PaperNamesAreTheirEntriesUpToTheFirstNulOrAllSixtyFourUnits)
{
    std::vector<char16_t> buffer(4 * 64, u'\0');
    // Copies the text alone: a shorter name ends at the zeros the buffer was filled with, and a
    // text over 64 units would spill into the next entry.
    const auto put = [&](int entry, const std::u16string& text) {
        std::copy(text.begin(), text.end(), buffer.begin() + entry * 64);
    };
    put(0, u"A4");
    put(1, u"A3 297 x 420 mm");
    std::u16string full(64, u'x');
    full[0] = u'長';
    put(2, full);                   // fills its entry: no NUL
    // The explicit length keeps what follows the NUL: 2 units, the NUL and 7 more make 10.
    put(3, std::u16string(u"B5\0garbage", 10)); // the rest after the NUL is not the name
    EXPECT_EQ(paperNamesFromBuffer(buffer.data(), 4),
              (QStringList{u"A4"_s, u"A3 297 x 420 mm"_s, QString::fromStdU16String(full), u"B5"_s}));
    // A count of 0 gives an empty list even though the buffer holds names.
    EXPECT_EQ(paperNamesFromBuffer(buffer.data(), 0), QStringList{});
}

} // namespace
