#include "config/programfiles.h"

#include "testfiles.h"

using namespace tarnwick;

namespace {

struct ProgramPathCase {
    const char16_t* program;
    const char16_t* folder;
    const char16_t* settings;
    const char16_t* definitions;
};

const ProgramPathCase kCases[] = {
    // A dot in a folder name does not start an extension.
    {u"/opt/tarn.wick/tarnwick", u"/opt/tarn.wick/", u"/opt/tarn.wick/tarnwickini", u"/opt/tarn.wick/tarnwick.tsv"},
    {u"C:\\Tools\\Tarnwick.exe", u"C:\\Tools\\", u"C:\\Tools\\Tarnwickini", u"C:\\Tools\\Tarnwick.tsv"},
    {u"/opt/app/Tarnwick.exe", u"/opt/app/", u"/opt/app/Tarnwickini", u"/opt/app/Tarnwick.tsv"},
    // Only the last extension goes.
    {u"/opt/app/tarn.v2.bin", u"/opt/app/", u"/opt/app/tarn.v2ini", u"/opt/app/tarn.v2.tsv"},
    // A colon separates too.
    {u"C:Tarnwick.exe", u"C:", u"C:Tarnwickini", u"C:Tarnwick.tsv"},
    {u"D:\\a.b\\Tarnwick", u"D:\\a.b\\", u"D:\\a.b\\Tarnwickini", u"D:\\a.b\\Tarnwick.tsv"},
    {u"Tarnwick.exe", u"", u"Tarnwickini", u"Tarnwick.tsv"},
    {u"/opt/図面/ツール.exe", u"/opt/図面/", u"/opt/図面/ツールini", u"/opt/図面/ツール.tsv"},
};

TEST(ProgramFiles, NamesFollowTheProgramFile)
{
    for (const ProgramPathCase& c : kCases) {
        const QString program = QString::fromUtf16(c.program);
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(programFolder(program), QString::fromUtf16(c.folder));
        EXPECT_EQ(settingsFilePath(program), QString::fromUtf16(c.settings));
        EXPECT_EQ(definitionFilePath(program), QString::fromUtf16(c.definitions));
    }
}

} // namespace
