// The printer, paper and plot style lists: filled at the end of acquisition
// from the stored choices, and the paper list following a printer pick.

#include "formfixture.h"
#include "plotting/plotchoices.h"
#include "runstatusline.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

std::shared_ptr<cad::HostModel> twoDrawings()
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s);
    b.drawing(u"/p/B.dxf"_s);
    b.activate(0);
    return b.build();
}

class PlotChoicesTest : public FormFixture
{
protected:
    TForm5& acquired(const QString& lastPrinter, const QString& lastStyle)
    {
        TForm5& f = open(twoDrawings());
        f.LastPrinter = lastPrinter;
        f.LastCtbStb = lastStyle;
        f.Button1Click();
        return f;
    }
};

struct ChoiceCase
{
    const char* name;
    QString lastPrinter, lastStyle;
    QString printer, paper, style; // selected texts ("" none)
};

class StoredChoices : public PlotChoicesTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(StoredChoices, PreselectAfterAcquisition)
{
    const ChoiceCase& c = GetParam();
    TForm5& f = acquired(c.lastPrinter, c.lastStyle);
    EXPECT_EQ(f.ComboBox1->currentText(), c.printer);
    EXPECT_EQ(f.ComboBox3->currentText(), c.paper);
    EXPECT_EQ(f.ComboBox2->currentText(), c.style);
    EXPECT_EQ(f.ComboBox1->count(), 2);
    EXPECT_EQ(f.ComboBox2->count(), 4);
    // The drawing addressed last got a configuration "TEST".
    ASSERT_EQ(model->documents[1]->plotConfigurations.size(), 1);
    EXPECT_EQ(model->documents[1]->plotConfigurations[0].name, u"TEST"_s);
    EXPECT_EQ(model->documents[1]->plotConfigurations[0].deviceRefreshes, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredChoices,
    ::testing::Values(
        // No stored printer: the first; its first paper with "A4"; no stored
        // style: monochrome.ctb, not the last name of the host's list.
        ChoiceCase{"first_printer", u""_s, u""_s, u"Laser"_s, u"A4"_s, u"monochrome.ctb"_s},
        // A printer no longer installed: none selected, the default's papers,
        // "A4" in the middle of a name matches.
        ChoiceCase{"gone_printer", u"Old"_s, u"nosuch.ctb"_s, u""_s, u"ISO A4 (Rotated)"_s, u"monochrome.ctb"_s},
        ChoiceCase{"stored", u"Plotter"_s, u"monochrome.ctb"_s, u"Plotter"_s, u"ISO A4 (Rotated)"_s,
                   u"monochrome.ctb"_s},
        // Names compare exactly.
        ChoiceCase{"case", u"laser"_s, u"ACAD.ctb"_s, u""_s, u"ISO A4 (Rotated)"_s, u"monochrome.ctb"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultStyleTest, MonochromeWhenTheHostHasItElseTheFirst)
{
    EXPECT_EQ(defaultStyle({u"acad.ctb"_s, u"monochrome.ctb"_s, u"screening 50%.ctb"_s}), 1);
    EXPECT_EQ(defaultStyle({u"grayscale.ctb"_s, u"monochrome.ctb"_s, u"pens.ctb"_s, u"screening 50%.ctb"_s}), 1);
    EXPECT_EQ(defaultStyle({u"grayscale.ctb"_s, u"Monochrome.ctb"_s, u"screening 50%.ctb"_s}), 0) << "names compare exactly";
    EXPECT_EQ(defaultStyle({u"pens.ctb"_s}), 0);
    EXPECT_EQ(defaultStyle({}), -1);
}

TEST_F(PlotChoicesTest, OneStyleNameKeepsTheListAsItWas)
{
    TForm5& f = acquired(QString(), u"Grayscale.ctb"_s);
    model->plotStyleTables = {u"only.ctb"_s}; // bounds 0 and 0
    f.Button1Click();
    EXPECT_EQ(f.ComboBox2->count(), 4);
    EXPECT_EQ(f.ComboBox2->currentText(), u"Grayscale.ctb"_s);
}

// Acquisition finishes its own work when the plot choices cannot be had:
// the rows are counted and sorted, and the status line says what failed.
TEST_F(PlotChoicesTest, NoDefaultPrinterStillCountsAndSortsTheRows)
{
    printers.names.clear();
    printers.defaultName.reset();
    TForm5& f = acquired(QString(), QString());
    EXPECT_EQ(f.ComboBox3->count(), 0);
    const int rows = f.StringGrid1->rowCount() - 1;
    ASSERT_GE(rows, 2);
    EXPECT_EQ(f.Label5->text(), QString::number(rows)) << "every row is ticked and counted";
    QStringList sheets;
    for (int r = 1; r <= rows; ++r)
        sheets << f.StringGrid1->cell(7, r);
    QStringList sorted = sheets;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sheets, sorted) << "sorted by sheet number";
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(f.StatusLine->text().startsWith(u"印刷の設定を準備できません: "_s)) << f.StatusLine->text().toStdString();

    // 印刷 then says what is missing instead of doing nothing silently.
    f.Button2Click();
    EXPECT_EQ(f.StatusLine->text(), u"印刷しませんでした: プリンターと印刷スタイルが選ばれていません"_s);
}

TEST_F(PlotChoicesTest, PrinterPickSortsPapersFromThenOn)
{
    TForm5& f = acquired(u"Laser"_s, QString());
    EXPECT_EQ(f.ComboBox3->itemText(0), u"Letter"_s) << "the driver's order first";
    f.Plot.printers.select(1);
    f.ComboBox1Change();
    EXPECT_EQ(f.LastPrinter, u"Plotter"_s);
    EXPECT_EQ(model->active()->plotConfigurations[0].configName, u"Plotter"_s);
    EXPECT_EQ(f.ComboBox3->itemText(0), u"ISO A1"_s);
    EXPECT_EQ(f.ComboBox3->currentText(), u"ISO A4"_s) << "first A4 in sorted order";

    // A later acquisition fills the list sorted already.
    f.LastPrinter = u"Laser"_s;
    f.Button1Click();
    EXPECT_EQ(f.ComboBox3->itemText(0), u"A3"_s);
    EXPECT_EQ(f.ComboBox3->currentText(), u"A4"_s);
}

TEST_F(PlotChoicesTest, PrinterPickWithoutHostKeepsPapersAndSaysSo)
{
    TForm5& f = acquired(u"Laser"_s, QString());
    model->running = false;
    f.Plot.printers.select(1);
    f.ComboBox1Change();
    EXPECT_EQ(f.LastPrinter, u"Plotter"_s);
    EXPECT_EQ(dialogs.messages, QStringList{u"有効な BricsCAD が見つかりません．"_s});
    EXPECT_EQ(f.ComboBox3->itemText(0), u"Letter"_s);
}

// The host's own devices follow the system's printers; their papers are the
// host's, asked for at acquisition with the drawing's plot configuration set
// to each device and set back afterwards.
class HostDeviceChoices : public PlotChoicesTest
{
protected:
    TForm5& openWithHostDevices(const QStringList& devices)
    {
        TForm5& f = open(twoDrawings());
        plotter->ownDevices = devices;
        plotter->ownPapers[u"PDF"_s] = {u"Letter"_s, u"A3"_s, u"A4"_s, u"ISO A4"_s};
        return f;
    }
    QString configName() const { return model->documents[1]->plotConfigurations.value(0).configName; }
};

TEST_F(HostDeviceChoices, HostDevicesTheSystemLacksFollowItsPrinters)
{
    TForm5& f = openWithHostDevices({u"PDF"_s, u"Laser"_s});
    f.Button1Click();
    ASSERT_EQ(f.Plot.printers.items(), (QStringList{u"Laser"_s, u"Plotter"_s, u"PDF"_s}));
    EXPECT_EQ(f.ComboBox1->count(), 3);
    EXPECT_EQ(f.ComboBox1->currentText(), u"Laser"_s);
    EXPECT_EQ(f.ComboBox3->itemText(0), u"Letter"_s) << "Laser's papers, from the system";
    EXPECT_EQ(configName(), QString()) << "acquisition leaves the configuration's device as it was";

    // The papers were kept at acquisition: what the host says now is not asked.
    plotter->ownPapers[u"PDF"_s] = {u"asked again"_s};
    f.Plot.printers.select(2);
    f.ComboBox1Change();
    EXPECT_EQ(f.LastPrinter, u"PDF"_s);
    EXPECT_EQ(model->active()->plotConfigurations[0].configName, u"PDF"_s) << "a pick sets it, as for any printer";
    EXPECT_EQ(f.Plot.papers.items(), (QStringList{u"A3"_s, u"A4"_s, u"ISO A4"_s, u"Letter"_s}));
    EXPECT_EQ(f.ComboBox3->currentText(), u"A4"_s);

    // The next acquisition asks again, and sets the device it found back.
    model->documents[1]->plotConfigurations[0].configName = u"Plotter"_s;
    f.Button1Click();
    EXPECT_EQ(configName(), u"Plotter"_s);
    EXPECT_EQ(f.ComboBox1->currentText(), u"PDF"_s) << "the stored printer";
    EXPECT_EQ(f.Plot.papers.items(), QStringList{u"asked again"_s});
}

TEST_F(HostDeviceChoices, AHostWithoutPlotDevicesAddsNone)
{
    TForm5& f = open(twoDrawings());
    model->plotter.reset();
    f.Button1Click();
    EXPECT_EQ(f.Plot.printers.items(), (QStringList{u"Laser"_s, u"Plotter"_s}));
    EXPECT_EQ(f.ComboBox1->currentText(), u"Laser"_s);
}

struct NoSystemPrinterCase
{
    const char* name;
    QString lastPrinter;
    QString printer; // selected ("" none)
};

class NoSystemPrinters : public HostDeviceChoices, public ::testing::WithParamInterface<NoSystemPrinterCase>
{
};

// Without CUPS the host's device is the printer: the first entry when none
// is stored, and the default that stands in for a stored one that is gone.
TEST_P(NoSystemPrinters, TheHostsDeviceIsThePrinter)
{
    printers = FakePrinters();
    TForm5& f = openWithHostDevices({u"PDF"_s});
    f.LastPrinter = GetParam().lastPrinter;
    f.Button1Click();
    EXPECT_FALSE(f.StatusLine->text().startsWith(u"印刷の設定を準備できません"_s)) << f.StatusLine->text().toStdString();
    EXPECT_EQ(f.Plot.printers.items(), QStringList{u"PDF"_s});
    EXPECT_EQ(f.ComboBox1->currentText(), GetParam().printer);
    EXPECT_EQ(f.Plot.papers.items(), (QStringList{u"Letter"_s, u"A3"_s, u"A4"_s, u"ISO A4"_s}));
    EXPECT_EQ(f.ComboBox3->currentText(), u"A4"_s);
    EXPECT_EQ(configName(), QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoSystemPrinters,
                         ::testing::Values(NoSystemPrinterCase{"none_stored", u""_s, u"PDF"_s},
                                           NoSystemPrinterCase{"gone_printer", u"Old"_s, u""_s}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverPaperName, CutAtNulAndAt64Characters)
{
    const QString full64(64, u'x');
    EXPECT_EQ(driverPaperName(full64), full64);
    EXPECT_EQ(driverPaperName(full64 + u"yz"_s), full64);
    EXPECT_EQ(driverPaperName(u"A4\0junk"_s), u"A4"_s);
}

TEST(OncePerRunPrinters, GathersTheListOnce)
{
    FakePrinters system = FakePrinters::office();
    OncePerRunPrinters once(system);
    once.printerNames();
    system.names << u"New"_s;
    EXPECT_EQ(once.printerNames().size(), 2);
    EXPECT_EQ(system.listQueries, 1);
}

} // namespace
