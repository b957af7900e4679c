/*
 * Lets a command line act on one open drawing of the model, and holds the plot, preview and
 * measuring helpers built on the same page setups. runCommandText makes a short-lived
 * DocumentCommandHost and feeds the text to the CommandLine kept in the Document; its prints go to
 * the model's command log and its results become a CommandOutcome. pageSetupOf and savePageSetup
 * convert between PlotConfiguration and PageSetup and have to agree. The overrides that plot, save
 * and load report failure by false and a message, while layoutNames, measuredExtent, previewSetup
 * and drawPreview throw HostError.
 */
#include "commandhost.h"

#include "host/hosterror.h"

#include "plotbackend.h"

#include "cadhost/dxf/dxfgeometry.h"

#include <QFile>
#include <cmath>
#include <QFileInfo>

namespace cad {
namespace {

// A LISP file worth reading is small; this also keeps devices and huge files out.
constexpr qint64 kMaxLispBytes = 16 * 1024 * 1024;

} // namespace

// Inches and landscape have no field in PlotConfiguration, so the result keeps PageSetup's own
// defaults for them.
cadcmd::PageSetup pageSetupOf(const PlotConfiguration& config, const QString& device)
{
    cadcmd::PageSetup s;
    s.device = device.isEmpty() ? config.configName : device;
    s.paper = config.canonicalMediaName;
    s.styleTable = config.styleSheet;
    s.useStyles = !config.styleSheet.isEmpty();
    // Plot type 1, which the batch plot writes, plots the limits here; so does 2.
    s.extents = config.plotType != 1 && config.plotType != 2;
    s.centered = config.centerPlot;
    s.fit = config.useStandardScale;
    s.paperUnits = config.scaleNumerator;
    s.drawingUnits = config.scaleDenominator;
    return s;
}

QStringList DocumentCommandHost::devices()
{
    return m_model.plotter ? m_model.plotter->devices() : QStringList();
}

QStringList DocumentCommandHost::papers(const QString& device)
{
    return m_model.plotter ? m_model.plotter->papers(device) : QStringList();
}

QStringList DocumentCommandHost::styleTables()
{
    return m_model.plotter ? m_model.plotter->styleTables() : m_model.plotStyleTables;
}

// Only device, paper, style table and scale figures come from the first configuration; without one
// the prompts start from a default PageSetup.
cadcmd::PageSetup DocumentCommandHost::pageSetup()
{
    if (m_doc.plotConfigurations.isEmpty())
        return {};
    cadcmd::PageSetup s = pageSetupOf(m_doc.plotConfigurations.first());
    // The prompts start from the plot settings the command itself offers.
    s.fit = true;
    s.centered = true;
    s.extents = false;
    s.useStyles = true;
    return s;
}

QStringList layoutNames(const Document& doc)
{
    QString error;
    const std::shared_ptr<const dxf::Geometry> geometry = doc.plotGeometry(&error);
    // Null has two meanings, told apart by error: empty for a drawing with no geometry source, set
    // when the build failed.
    if (!geometry) {
        if (!error.isEmpty())
            throw host::HostError(error);
        return {};
    }
    QStringList names;
    for (const dxf::Layout& layout : geometry->layouts)
        names << layout.name;
    return names;
}

bool measuresDrawing(const QString& name)
{
    return name.compare(u"EXTMIN", Qt::CaseInsensitive) == 0 || name.compare(u"EXTMAX", Qt::CaseInsensitive) == 0;
}

host::Variant measuredExtent(PlotBackend& plotter, const Document& doc, bool min)
{
    QString error;
    const std::optional<DrawnExtents> e = plotter.extents(doc, &error);
    if (!e)
        throw host::HostError(QStringLiteral("図形の範囲を求められません: %1").arg(error));
    if (e->empty)
        return min ? host::Variant::point(1e20, 1e20) : host::Variant::point(-1e20, -1e20);
    return min ? host::Variant::point(e->min[0], e->min[1]) : host::Variant::point(e->max[0], e->max[1]);
}

cadcmd::PageSetup previewSetup(const QString& device, const QString& paper, const QString& styleTable, double scale)
{
    // The negated test refuses NaN too, since NaN > 0 is false; positive infinity passes it and is
    // caught by isfinite.
    if (!(scale > 0) || !std::isfinite(scale))
        throw host::HostError(QStringLiteral("縮尺 %1 ではプレビューを描けません").arg(scale));
    cadcmd::PageSetup setup;
    setup.device = device;
    setup.paper = paper;
    setup.landscape = true;
    setup.extents = false;
    setup.fit = false;
    setup.paperUnits = 1;
    // With paperUnits at 1, a scale of 50 gives 1 paper unit to 50 drawing units, a 1:50 plot.
    setup.drawingUnits = scale;
    setup.centered = true;
    setup.useStyles = !styleTable.isEmpty();
    setup.styleTable = styleTable;
    return setup;
}

QByteArray drawPreview(PlotBackend& plotter, const Document& doc, const cadcmd::PageSetup& setup, const QSize& size,
                       const QString& layout)
{
    QString error;
    const std::optional<QByteArray> png = plotter.preview(doc, setup, size, &error, layout);
    if (!png)
        throw host::HostError(QStringLiteral("プレビューを描けません: %1").arg(error));
    return *png;
}

QStringList DocumentCommandHost::layouts()
{
    try {
        return layoutNames(m_doc);
    } catch (const host::HostError&) {
        return {}; // the plot that follows says why the drawing cannot be drawn
    }
}

// Only the first configuration is written, the one pageSetup and plotToDeviceJob read, so both
// start from what was saved here.
void DocumentCommandHost::savePageSetup(const cadcmd::PageSetup& s)
{
    if (m_doc.plotConfigurations.isEmpty()) {
        PlotConfiguration added;
        added.name = QStringLiteral("Model");
        m_doc.plotConfigurations.append(added);
    }
    PlotConfiguration& c = m_doc.plotConfigurations.first();
    c.configName = s.device;
    c.canonicalMediaName = s.paper;
    // An empty style sheet stands for plotting without styles; pageSetupOf turns it back into
    // useStyles = false. Likewise plot type 0 reads back as extents and 1 as limits.
    c.styleSheet = s.useStyles ? s.styleTable : QString();
    c.plotType = s.extents ? 0 : 1;
    c.centerPlot = s.centered;
    c.useStandardScale = s.fit;
    // The configuration has no unit flag, so inches become millimetres: 1 inch to 10 units is
    // stored as 25.4 to 10.
    c.scaleNumerator = s.inches ? s.paperUnits * 25.4 : s.paperUnits;
    c.scaleDenominator = s.drawingUnits;
}

bool DocumentCommandHost::plot(const cadcmd::PlotJob& job, QString* message)
{
    if (!m_model.plotter) {
        *message = QStringLiteral("this host has no plot devices");
        return false;
    }
    // The job is const, so a copy takes the list of files open at this moment, which a plot to a
    // file must not replace.
    cadcmd::PlotJob checked = job;
    checked.openDrawings = openDrawingFiles(m_model);
    return m_model.plotter->plot(m_doc, checked, message);
}

bool DocumentCommandHost::save(QString* message)
{
    if (!m_model.saver)
        return CommandHost::save(message);
    // Coming back from the saver without a HostError counts as success. The index is looked up at
    // each save because it shifts when an earlier drawing is closed.
    try {
        m_model.saver(m_model, m_model.indexOf(m_doc.id));
        *message = QStringLiteral("\"%1\"").arg(m_doc.path);
        return true;
    } catch (const host::HostError& e) {
        *message = e.message();
        return false;
    }
}

bool DocumentCommandHost::loadLisp(const QString& path, QString* message)
{
    // A relative name is looked up beside the drawing.
    const QFileInfo info(QFileInfo(path).isAbsolute() ? path : m_doc.prefix + path);
    if (!info.exists()) {
        *message = QStringLiteral("(no such file)");
        return false;
    }
    // Type and size are tested before opening, so a directory, device or oversized file is turned
    // away unread; exactly 16 MiB is still accepted.
    if (!info.isFile() || info.size() > kMaxLispBytes) {
        *message = QStringLiteral("(not a LISP file: %1)").arg(info.isFile() ? QStringLiteral("too large")
                                                                             : QStringLiteral("not a regular file"));
        return false;
    }
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("(%1)").arg(file.errorString());
        return false;
    }
    // The cap holds even if the file has grown since its size was checked. The content is only
    // counted for the message.
    const QByteArray bytes = file.read(kMaxLispBytes);
    *message = QStringLiteral("(%1 bytes)").arg(bytes.size());
    return true;
}

// The CommandLine stays in the Document so that a command left waiting for input can go on with
// the next text.
cadcmd::CommandLine& commandLineOf(Document& doc)
{
    if (!doc.commandLine)
        doc.commandLine = std::make_shared<cadcmd::CommandLine>();
    return *doc.commandLine;
}

cadcmd::Print commandPrinter(HostModel& model, const Document& doc)
{
    // Id and name are copied so that the returned function does not depend on doc; model is
    // captured by reference and must outlive it.
    const quint64 id = doc.id;
    const QString name = doc.name;
    return [&model, id, name](const QString& line) {
        appendLogged(model.commandLog, Command{id, QStringLiteral("[%1] %2").arg(name, line)},
                     &model.commandLogDropped);
    };
}

host::CommandOutcome outcomeOf(const cadcmd::Fed& fed)
{
    host::CommandOutcome outcome;
    for (const cadcmd::Result& r : fed.results)
        outcome.results.append(host::CommandResult{r.command, r.done, r.message});
    outcome.waiting = fed.waiting;
    return outcome;
}

host::CommandOutcome runCommandText(HostModel& model, const std::shared_ptr<Document>& doc, const QString& text)
{
    DocumentCommandHost host(model, *doc);
    return outcomeOf(commandLineOf(*doc).run(text, host, commandPrinter(model, *doc)));
}

std::optional<cadcmd::PlotJob> plotToDeviceJob(HostModel& model, const Document& doc, const QString& device,
                                               QString* why)
{
    if (doc.plotConfigurations.isEmpty()) {
        *why = QStringLiteral("the drawing has no plot configuration");
        return std::nullopt;
    }
    // A device passed in replaces the configuration's own, but a paper the configuration names is
    // kept; only an empty one is looked up for the new device.
    cadcmd::PlotJob job{pageSetupOf(doc.plotConfigurations.first(), device), {}};
    job.openDrawings = openDrawingFiles(model);
    // A client that chose no paper sends an empty name.
    if (job.setup.paper.isEmpty() && model.plotter)
        job.setup.paper = model.plotter->defaultPaper(job.setup.device);
    return job;
}

// The outcome keeps the whole message, while appendLogged may cut the log's copy.
void logPlotToDevice(HostModel& model, Document& doc, bool ok, const QString& message)
{
    doc.plotToDeviceOutcome = message;
    appendLogged(model.commandLog,
                 Command{doc.id, QStringLiteral("[%1] PlotToDevice %2: %3")
                                     .arg(doc.name, ok ? QStringLiteral("sent") : QStringLiteral("failed"), message)},
                 &model.commandLogDropped);
}

} // namespace cad
