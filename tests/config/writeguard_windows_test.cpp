// The write guard on Windows: names as Windows opens them, streams of a
// file, and one file under two names in any letter case.

#include "../common/qtprinters.h"
#include "config/writeguard.h"
#include "fsobjects.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using R = writeguard::Refusal;

const QByteArray kDxf = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";

TEST(WriteGuardWindows, NamesAreCheckedAsWindowsOpensThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("A-101.dxf"));
    {
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDxf);
    }
    const struct {
        const char* name;
        R refusal;
    } cases[] = {
        // Windows drops dots and blanks at a name's end: these open A-101.dxf.
        {"A-101.dxf.", R{R::DrawingName, QStringLiteral(".dxf")}},
        {"A-101.DXF . .", R{R::DrawingName, QStringLiteral(".DXF")}},
        {"new.dwg ", R{R::DrawingName, QStringLiteral(".dwg")}},
        // A stream of a file is no file to write a plot to.
        {"A-101.dxf:plot.pdf", R{R::NotRegularFile}},
        {"notes.txt:Zone.Identifier", R{R::NotRegularFile}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        R refusal;
        EXPECT_FALSE(writeguard::check(dir.filePath(QLatin1String(c.name)), {}, &refusal));
        EXPECT_EQ(refusal, c.refusal) << writeguard::englishText(refusal).toStdString();
    }
}

TEST(WriteGuardWindows, TheOpenDrawingInAnyLetterCaseOrUnderAHardLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("A-101.dxf"));
    {
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDxf);
    }
    const QString copy = dir.filePath(QStringLiteral("plan.pdf"));
    ASSERT_TRUE(fsobjects::makeHardLink(drawing, copy));
    // A save may replace its own drawing, named in another letter case.
    const writeguard::Options save{{drawing}, {dir.filePath(QStringLiteral("a-101.DXF"))}};
    R refusal;
    EXPECT_EQ(writeguard::check(drawing, save, &refusal), std::optional<QString>(drawing))
        << writeguard::englishText(refusal).toStdString();
    // The same file as the open drawing, by volume serial and file index.
    const writeguard::Options open{{dir.filePath(QStringLiteral("a-101.DXF"))}, {}};
    EXPECT_FALSE(writeguard::check(copy, open, &refusal));
    EXPECT_EQ(refusal, (R{R::OpenDrawing, dir.filePath(QStringLiteral("a-101.DXF"))}));
}

} // namespace
