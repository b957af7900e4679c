// The limits column of `tarnwick list` against cadhost on a private bus:
// a line reaching 1e150 counts as drawn (outside, in a few digits), a
// drawing past the caps is unknown with the host's reason, and under a
// German locale the numbers still have a point and a descent under a
// millimetre on paper is no miss.

#include "../common/dxfgroups.h"
#include "app/cli/table.h"
#include "privatebus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using namespace Qt::StringLiterals;

// Both arguments are finished group bytes that go in unchanged, and either may be empty. The
// limits are fixed at (0,0) to (420,297), and the expected limits, scales and fits in both tests
// rest on them.
QByteArray drawing(const QByteArray& blocks, const QByteArray& entities)
{
    return groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$LIMMIN"}, {10, "0"}, {20, "0"},
                   {9, "$LIMMAX"}, {10, "420"}, {20, "297"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}})
           + blocks + groups({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities
           + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// False when the file cannot be opened or takes fewer bytes than given. The file is closed as `f`
// leaves scope, so another process can read it once this returns.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(LimitsOverBus, AFarLineCountsAndADrawingPastTheCapsSaysWhyItIsUnknown)
{
    // Declared before the bus and the host, so it is destroyed after them and the folder outlasts
    // both.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString far = dir.filePath(u"far.dxf"_s), many = dir.filePath(u"many.dxf"_s);
    ASSERT_TRUE(write(far, drawing({}, groups({{0, "LINE"}, {8, "0"}, {10, "10"}, {20, "10"}, {11, "1e150"},
                                               {21, "20"}}))));
    // 2000 x 1000 cells of one block: twice the instances a plot may expand.
    const QByteArray block = groups({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "LINE"},
                                     {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDBLK"}, {8, "0"}});
    // Groups 70 and 71 are the column and row counts, 44 and 45 the spacings. 2000 x 1000 gives
    // the 2000000 instances that the reason is expected to quote below.
    ASSERT_TRUE(write(many, drawing(block, groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"},
                                                    {70, "2000"}, {71, "1000"}, {44, "0.1"}, {45, "0.1"}}))));

    // Both programs get a home of their own in the test's folder.
    const QString home = dir.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkpath(home));
    // HOME is changed in the test process itself, since the host's start call takes no
    // environment.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    const bool started = cadhost.start(bus.address(), {far, many});
    // Restored before the assertion on `started`, because a failing ASSERT leaves the test at once
    // and would keep the changed HOME for later tests.
    qputenv("HOME", oldHome);
    ASSERT_TRUE(started) << cadhost.errorOutput().toStdString();

    const QString program = dir.filePath(u"tarnwick"_s);
    // The program and its table are copied side by side into the temporary folder, so whatever is
    // written beside them stays out of the build and the examples. QFile::copy does not overwrite,
    // so the target names must be new.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_BIN), program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s)));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"HOME"_s, home);
    // The XDG variables take precedence over the defaults under HOME, so inherited values would
    // lead the program out of the test's folder.
    env.insert(u"XDG_STATE_HOME"_s, home + u"/state"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    // Points the program at the bus where this test's cadhost runs instead of the user's session
    // bus.
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    p.setProcessEnvironment(env);
    p.start(program, {u"list"_s});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();

    const QList<QStringList> printed = cli::parseTsv(out);
    // One header row and one row for each of the two drawings.
    ASSERT_EQ(printed.size(), 3) << out.toStdString();
    // Columns are found by their header text, so their order is free. A missing one gives -1, and
    // value(-1) is an empty string, which the last check of this test would accept; hence the two
    // assertions that follow.
    const int limits = printed[0].indexOf(u"limits"_s), extents = printed[0].indexOf(u"extents"_s);
    ASSERT_GE(limits, 0);
    ASSERT_GE(extents, 0);
    QMap<QString, QStringList> byName;
    // Keyed by the file name in cell 1, so the checks do not depend on the order in which the
    // drawings are listed.
    for (const QStringList& row : printed.mid(1))
        byName.insert(row.value(1), row);
    const QStringList farRow = byName.value(u"far.dxf"_s), manyRow = byName.value(u"many.dxf"_s);
    EXPECT_EQ(farRow.value(limits), u"outside"_s) << "the line reaches 1e150: " << out.toStdString();
    // Ordinary coordinates keep three decimals while 1e150 switches to exponent form; written out
    // it would take 151 digits.
    EXPECT_EQ(farRow.value(extents), u"10.000,10.000,1e+150,20.000"_s);
    const QString unknown = manyRow.value(limits);
    EXPECT_TRUE(unknown.startsWith(u"unknown ("_s)) << unknown.toStdString();
    EXPECT_TRUE(unknown.contains(u"too complex to measure: 2000000 block instances, at most 1000000"_s))
        << unknown.toStdString();
    EXPECT_TRUE(manyRow.value(extents).isEmpty());
}

// A German locale for the program: Qt reads the name from LC_ALL; the C
// library's own data is made with localedef into the test's folder when it
// can be (LOCPATH), so that printf-style formatting would follow it too.
void germanLocale(QProcessEnvironment& env, const QString& folder)
{
    env.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    QProcess def;
    // The output folder bears the locale's name because the C library looks for a folder of that
    // name under LOCPATH.
    def.start(u"localedef"_s, {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s, folder + u"/de_DE.UTF-8"_s});
    // If localedef is missing, times out or fails, LOCPATH stays unset and the test goes on with
    // LC_ALL alone.
    if (def.waitForFinished(60000) && def.exitStatus() == QProcess::NormalExit && def.exitCode() == 0)
        env.insert(u"LOCPATH"_s, folder);
}

TEST(LimitsOverBus, UnderAGermanLocaleNumbersHaveAPointAndADescentIsNoMiss)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What a title block's text does on a 1:1 A3 sheet: it descends 0.77 below the origin.
    const QString sheet = dir.filePath(u"sheet.dxf"_s);
    // The limits are 420 wide, as A3 is, so a millimetre on paper is one drawing unit. The line's
    // lowest point, 0.77 below the limits, is within that.
    ASSERT_TRUE(write(sheet, drawing({}, groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "-0.77"}, {11, "380"},
                                                 {21, "40"}}))));
    // A title block's text on y = 0: its glyphs descend below the limits.
    const QString text = dir.filePath(u"text.dxf"_s);
    ASSERT_TRUE(write(text, drawing({}, groups({{0, "TEXT"}, {8, "0"}, {10, "20"}, {20, "0"}, {30, "0"}, {40, "2.5"},
                                                {1, "gjpqy 図面"}}))));
    const QString home = dir.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"locale"_s)));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    // The host's PDF device, for the dry run's PLOT answers.
    const QString plots = dir.filePath(u"plots"_s);
    ASSERT_TRUE(QDir().mkpath(plots));
    const bool started = cadhost.start(bus.address(), {u"--plot-dir"_s, plots, text, sheet});
    qputenv("HOME", oldHome);
    ASSERT_TRUE(started) << cadhost.errorOutput().toStdString();

    const QString program = dir.filePath(u"tarnwick"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_BIN), program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display variables go so that the program runs without a screen, the language ones so
    // that the German locale set below is the only one in play.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"LANG"_s, u"LC_NUMERIC"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_STATE_HOME"_s, home + u"/state"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    germanLocale(env, dir.filePath(u"locale"_s));
    // Starts a new process for each call with the same environment. It uses EXPECT because ASSERT
    // returns no value and cannot stand in a lambda that returns the output; after a failure the
    // caller still gets whatever was printed.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        return out;
    };

    const QString out = run({u"list"_s});
    const QList<QStringList> printed = cli::parseTsv(out);
    ASSERT_EQ(printed.size(), 3) << out.toStdString();
    const QStringList& header = printed[0];
    QMap<QString, QStringList> byName;
    for (const QStringList& r : printed.mid(1))
        byName.insert(r.value(1), r);
    const QStringList row = byName.value(u"sheet.dxf"_s);
    // An unknown column or a missing row gives an empty string, so the comparison fails instead of
    // reading out of range.
    const auto cell = [&](const QString& column) { return row.value(header.indexOf(column)).toStdString(); };
    const QStringList textRow = byName.value(u"text.dxf"_s);
    const QStringList textExtents = textRow.value(header.indexOf(u"extents"_s)).split(u',');
    // Guards the index below, as an empty cell splits into one part. It also catches decimal
    // commas: four numbers written that way would split into eight parts.
    ASSERT_EQ(textExtents.size(), 4) << out.toStdString();
    bool number = false;
    const double descent = textExtents[1].toDouble(&number);
    EXPECT_TRUE(number) << textExtents[1].toStdString();
    // How far the glyphs descend depends on the font, so the value is only bounded: below 0, yet
    // less than the one unit allowed at 1:1.
    EXPECT_LT(descent, 0.0) << "the glyphs reach below the baseline";
    EXPECT_GT(descent, -1.0);
    EXPECT_EQ(textRow.value(header.indexOf(u"limits"_s)).toStdString(), "ok");
    EXPECT_EQ(cell(u"Lim W"_s), "420.0");
    EXPECT_EQ(cell(u"Lim H"_s), "297.0");
    EXPECT_EQ(cell(u"at A3"_s), "1.000");
    // 420 / 297 = 1.414, the width of the limits over the long side of A4.
    EXPECT_EQ(cell(u"at A4"_s), "1.414");
    EXPECT_EQ(cell(u"extents"_s), "0.000,-0.770,380.000,40.000");
    EXPECT_EQ(cell(u"limits"_s), "ok") << "0.77 below the origin is under a millimetre on paper at 1:1";

    const QString dry = run({u"plot"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A4"_s, u"--dry-run"_s});
    // The doubled backslashes match a backslash and the letter r in the printed text, not a
    // carriage return. With one on each side the scale must be exactly 1:1.414, with no comma and
    // no further digits.
    EXPECT_TRUE(dry.contains(u"\\r1:1.414\\r"_s)) << dry.toStdString();
}

} // namespace
