// The whole road: the window acquires from cadhost over a private D-Bus bus
// and shows exactly what it shows for the same drawings in-process.

#include "cadhost/dxfload.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "qtdialogs.h"
#include "host/dbus/dbushostconnector.h"
#include "privatebus.h"
#include "qtprinters.h"
#include "stringgrid.h"
#include "TarnwickUnit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The sample drawings, the one of another folder first.
QStringList sampleDrawings()
{
    QStringList paths;
    for (const char* folder : {"other", "drawings"}) {
        const QDir dir(QStringLiteral(EXAMPLES_DIR "/") + QLatin1String(folder));
        for (const QString& name : dir.entryList({u"*.dxf"_s}, QDir::Files, QDir::Name))
            paths << dir.absoluteFilePath(name);
    }
    return paths;
}

struct GridPicture
{
    QStringList cells;
    QList<bool> ticks;
};

GridPicture picture(const StringGrid& g)
{
    GridPicture p;
    for (int r = 0; r < g.rowCount(); ++r) {
        for (int c = 0; c < g.colCount(); ++c)
            p.cells << g.cell(c, r);
        p.ticks << g.flag(1, r);
    }
    return p;
}

struct Acquired
{
    GridPicture list, info;
    QString listed;
    QStringList messages;
};

Acquired acquireWith(host::IHostConnector& connector)
{
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s));
    RecordingDialogs dialogs;
    FormServices services;
    services.host = &connector;
    services.dialogs = &dialogs;
    services.programPath = dir.filePath(u"tarnwick"_s);
    Acquired a;
    {
        TForm5 form(services);
        form.Button1Click();
        a.list = picture(*form.StringGrid1);
        a.info = picture(*form.StringGrid2);
        a.listed = form.Label6->text();
    }
    a.messages = dialogs.messages;
    AttDefs.clear();
    return a;
}

TEST(EndToEnd, AcquisitionOverDBusShowsWhatTheInProcessHostShows)
{
    const QStringList drawings = sampleDrawings();
    ASSERT_GE(drawings.size(), 3);

    auto model = std::make_shared<cad::HostModel>();
    for (const QString& path : drawings)
        cad::openDxfDrawing(*model, path);
    cad::InProcessConnector inProcess(model);
    const Acquired expected = acquireWith(inProcess);
    ASSERT_EQ(expected.listed, u"/%1"_s.arg(drawings.size() - 1)) << "all but the other folder's drawing";

    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), drawings)) << cadhost.errorOutput().toStdString();
    host::DBusHostConnector overBus(bus.connect());
    const Acquired actual = acquireWith(overBus);

    EXPECT_TRUE(actual.messages.isEmpty()) << actual.messages.join(u'\n').toStdString();
    EXPECT_EQ(actual.listed, expected.listed);
    EXPECT_EQ(actual.list.cells, expected.list.cells);
    EXPECT_EQ(actual.list.ticks, expected.list.ticks);
    EXPECT_EQ(actual.info.cells, expected.info.cells);
    // Japanese values came through, from the UTF-8 and the CP932 drawings.
    EXPECT_TRUE(actual.info.cells.contains(u"立面図"_s));
    EXPECT_TRUE(actual.info.cells.contains(u"配置図"_s));
}

} // namespace
