/*
 * Renders a drawing to PDF and delivers it to a named file, a printer, the plot folder or the
 * drawing's own folder. plot() finds device and paper with sheetFor, takes the geometry, calls
 * render() and picks one delivery method; preview() shares the path up to render() but gets a PNG,
 * and extents() only measures. With a plot folder set, outcomes are added as lines to its
 * plots.tsv through record(), failures by way of failPlot. cupsLock guards the printer queries of
 * all plotters, and m_folderLock keeps writing a file and recording it together.
 */
#include "hostplotter.h"

#include "cupsjob.h"
#include "dxfgeometry.h"
#include "fileprobe.h"
#include "pdfplot.h"

#include "cadhost/model/drawingmodel.h"
#include "config/safefile.h"
#include "config/writeguard.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <vector>

namespace cadplot {
namespace {

// The papers of the PDF device. Order matters: PlotBackend::defaultPaper takes the first name,
// which is A4 here.
QList<QPageSize> pdfPapers()
{
    QList<QPageSize> list;
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A2, QPageSize::A1, QPageSize::A0,
                                           QPageSize::B4, QPageSize::B5, QPageSize::Letter, QPageSize::Legal,
                                           QPageSize::Tabloid})
        list.append(QPageSize(id));
    return list;
}

// Keeps a value inside one field of the tab-separated record. A tab or line break in a drawing's
// path or an error text would shift the columns or start a false line, so each becomes a space.
QString oneField(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

// What a plot or a measure of the drawing starts from: its geometry, limits
// and the current values of its attributes (which may have been written
// since the file was read), within the caps.
PlotInput drawingInput(const cad::Document& doc, const dxf::Geometry* geometry, const PlotCaps& caps)
{
    PlotInput input;
    input.geometry = geometry;
    std::copy(std::begin(doc.limMin), std::end(doc.limMin), input.limMin);
    std::copy(std::begin(doc.limMax), std::end(doc.limMax), input.limMax);
    const QList<cad::Entity>& entities = doc.modelSpace;
    // The list is captured by reference, so the PlotInput must not outlive the document. Text is
    // looked up when asked for, and a position outside the lists gives an empty string.
    input.attributeText = [&entities](int entity, int attribute) {
        if (entity < 0 || entity >= entities.size() || attribute < 0 || attribute >= entities[entity].attributes.size())
            return QString();
        return entities[entity].attributes[attribute].text;
    };
    input.caps = caps;
    return input;
}

// What the plot left out, most frequent first, e.g. "MLINE ×3, ACAD_TABLE
// ×1": what the drawing holds that no plot draws (in model space, and in
// paper space for a layout's plot only) and what the page could not place;
// a few types, so that the log line stays short.
QString notDrawn(const dxf::Geometry* geometry, bool layout, const LeftOut& leftOut)
{
    constexpr size_t kNamed = 4;
    std::map<QString, int> all = leftOut;
    if (geometry) {
        for (const auto& [type, count] : geometry->unknownTypes)
            all[type] += count;
        if (layout)
            for (const auto& [type, count] : geometry->paperUnknownTypes)
                all[type] += count;
    }
    if (all.empty())
        return QString();
    std::vector<std::pair<QString, int>> types(all.begin(), all.end());
    // The map delivers the types in name order and the sort is stable, so types with equal counts
    // stay in that order and the same drawing gives the same text.
    std::stable_sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList named;
    for (size_t i = 0; i < std::min(types.size(), kNamed); ++i)
        named.append(QStringLiteral("%1 \u00d7%2").arg(types[i].first).arg(types[i].second));
    // The rest are counted as types, not as items: of six types, four are named and the line ends
    // with "2 other types".
    if (types.size() > kNamed)
        named.append(QStringLiteral("%1 other types").arg(types.size() - kNamed));
    return named.join(QStringLiteral(", "));
}

// A job without a flag cannot be cancelled. The flag is read afresh each time, so the long steps
// of a plot can be followed by another test.
bool cancelled(const cadcmd::PlotJob& job)
{
    return job.cancel && job.cancel->load();
}

// Turns safefile's WriteError into false with a reason, so that delivery methods handle a failed
// write like any other failure.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    try {
        safefile::writeFile(path, bytes);
        return true;
    } catch (const safefile::WriteError& e) {
        *error = QStringLiteral("cannot write %1").arg(e.message());
        return false;
    }
}

// Qt's CUPS printer support is not documented as thread-safe, and the host
// asks it from two plotters (the service's and the worker's): one lock for all.
QMutex& cupsLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

// Builds the PDF's name from the drawing's base name and the layout, with Model for model space:
// /work/plan.dwg and the layout A/B give /work/plan-A_B.pdf. An empty or relative drawing path
// gives an empty string, which callers must take as having no place to write.
QString pdfBesideDrawing(const QString& drawingPath, const QString& layout)
{
    const QFileInfo drawing(drawingPath);
    if (drawingPath.isEmpty() || !drawing.isAbsolute())
        return QString();
    // A layout's name may hold what a file name cannot.
    QString sheet = layout.isEmpty() ? QStringLiteral("Model") : layout;
    for (QChar& c : sheet)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    return drawing.dir().filePath(QStringLiteral("%1-%2.pdf").arg(drawing.completeBaseName(), sheet));
}

// Decides whether a PDF may go to this path: writeguard has to accept it in view of the open
// drawings, and the name must be free or belong to a PDF. Callers must write to the returned path,
// the one that was checked, not to the one they passed in.
std::optional<QString> pdfTarget(const QString& path, const QStringList& openDrawings, QString* reason)
{
    writeguard::Refusal refusal;
    const std::optional<QString> checked = writeguard::check(path, {openDrawings, {}}, &refusal);
    if (!checked) {
        *reason = writeguard::englishText(refusal);
        return std::nullopt;
    }
    QFile existing(*checked);
    // Only the first five bytes are read. A file that cannot be opened, or is shorter than that,
    // is refused like any other kind of file.
    if (existing.exists()) {
        // Another kind of file of that name (notes, a picture) stays as it is.
        if (!existing.open(QIODevice::ReadOnly) || !existing.read(5).startsWith("%PDF-")) {
            *reason = QStringLiteral("a file of that name is there and is not a PDF");
            return std::nullopt;
        }
    }
    return checked;
}

// m_styles reads m_options, not the parameter, which has been moved from by then. This needs
// m_options to be declared before m_styles.
HostPlotter::HostPlotter(PlotterOptions options) : m_options(std::move(options)), m_styles(m_options.styleFolder) {}

// Builds the list on first use and keeps it until refresh() drops it. Callers must hold cupsLock,
// and must not use the reference after releasing it, since a refresh destroys the list.
const QList<HostPlotter::Device>& HostPlotter::deviceList()
{
    if (!m_devices) {
        QList<Device> list;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            list.append(Device{info.printerName(), info.supportedPageSizes(), true});
        // Always there: without a plot folder it writes beside the drawing.
        list.append(Device{QString::fromUtf16(kPdfDevice), pdfPapers(), false});
        m_devices = std::move(list);
    }
    return *m_devices;
}

QStringList HostPlotter::devices()
{
    const QMutexLocker lock(&cupsLock());
    QStringList names;
    for (const Device& d : deviceList())
        names.append(d.name);
    return names;
}

QStringList HostPlotter::papers(const QString& name)
{
    const QMutexLocker lock(&cupsLock());
    QStringList names;
    for (const Device& d : deviceList()) {
        // A device that is not listed matches nothing, so the result is empty and no error is
        // raised.
        if (d.name != name)
            continue;
        for (const QPageSize& size : d.papers)
            names.append(size.name());
    }
    return names;
}

QStringList HostPlotter::styleTables()
{
    return m_styles.names();
}

// Only drops the list; the system is asked again by the next call that needs the devices.
void HostPlotter::refresh()
{
    const QMutexLocker lock(&cupsLock());
    m_devices.reset();
}

// Finds the device and paper by their exact names and adds what rendering and printing need. An
// unknown device and an unknown paper each get their own message.
std::optional<HostPlotter::Sheet> HostPlotter::sheetFor(const cadcmd::PageSetup& setup, QString* message)
{
    const QMutexLocker lock(&cupsLock());
    for (const Device& d : deviceList()) {
        if (d.name != setup.device)
            continue;
        for (const QPageSize& size : d.papers) {
            if (size.name() != setup.paper)
                continue;
            // The key travels as the sheet's media to submitHeldPdf, which needs the queue's name
            // for the paper and not the displayed one.
            Sheet sheet{d, size, size.key(), {}};
            if (d.cups) {
                // Minimum margins depend on the paper, so the page size is set before the layout
                // is read, and the unit is changed before the margins are taken so that they come
                // in millimetres. The PDF device skips this and keeps default margins.
                QPrinter printer(QPrinterInfo::printerInfo(d.name), QPrinter::HighResolution);
                printer.setPageSize(size);
                QPageLayout layout = printer.pageLayout();
                layout.setUnits(QPageLayout::Millimeter);
                sheet.margins = layout.minimumMargins();
            }
            return sheet;
        }
        *message = QStringLiteral("the device \"%1\" has no paper \"%2\"").arg(setup.device, setup.paper);
        return std::nullopt;
    }
    *message = QStringLiteral("no plot device \"%1\"").arg(setup.device);
    return std::nullopt;
}

// The checks come before the costly work: device and paper, then the output name, then the
// geometry, and only then rendering. A failure in any of these goes through failPlot, so it is
// recorded as well as returned.
bool HostPlotter::plot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message)
{
    const std::optional<Sheet> sheet = sheetFor(job.setup, message);
    if (!sheet)
        return failPlot(doc, job, message);
    // A refused file name fails before the drawing is rendered.
    if (!job.outputFile.isEmpty() && !outputPath(doc, job, message))
        return failPlot(doc, job, message);
    // Made here, on the plot's thread, the first time the drawing is plotted.
    QString why;
    const std::shared_ptr<const dxf::Geometry> geometry = doc.plotGeometry(&why);
    // Missing geometry is an error only when a reason comes with it. Without one, the plot goes on
    // and render() works with a null geometry.
    if (!geometry && !why.isEmpty()) {
        *message = why;
        return failPlot(doc, job, message);
    }
    QByteArray pdf;
    LeftOut leftOut;
    if (!render(doc, job, *sheet, &pdf, message, nullptr, &leftOut))
        return failPlot(doc, job, message);
    // A file name in the job wins over everything, so a job for a printer that names a file is
    // written and not printed. Next come the printer, then the plot folder, and the drawing's own
    // folder only when no plot folder is set.
    const bool done = !job.outputFile.isEmpty()              ? toFile(doc, job, pdf, message)
                      : sheet->device.cups                    ? toPrinter(doc, job, *sheet, pdf, message)
                      : !m_options.plotFolder.isEmpty()       ? toFolder(doc, job, pdf, message)
                                                              : besideDrawing(doc, job, pdf, message);
    // Said in the message, not the record: the sheet is done, but a user
    // should know what it leaves out.
    if (const QString missing = notDrawn(geometry.get(), !job.layout.isEmpty(), leftOut); done && !missing.isEmpty())
        *message += QStringLiteral("; not drawn: ") + missing;
    return done;
}

// Ends a failed plot: adds a "failed:" line to the record and returns false, so callers can return
// its result directly. The message must already hold the reason; if recording fails too, that is
// added behind it.
bool HostPlotter::failPlot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message)
{
    if (cancelled(job)) {
        // The host is quitting: nothing more is written, not even a record.
        if (message->isEmpty())
            *message = QStringLiteral("cancelled");
        return false;
    }
    QString why;
    if (!record(doc, job.setup, QStringLiteral("failed: ") + *message, QString(), &why))
        *message += QStringLiteral(" (not recorded: %1)").arg(why);
    return false;
}

std::optional<cad::DrawnExtents> HostPlotter::extents(const cad::Document& doc, QString* error)
{
    QString why;
    const std::shared_ptr<const dxf::Geometry> made = doc.plotGeometry(&why);
    const dxf::Geometry* geometry = made.get();
    // Stricter than plot(): with no geometry there is nothing to measure, so this is an error even
    // when no reason was given.
    if (!geometry) {
        *error = why.isEmpty() ? QStringLiteral("the drawing %1 has no geometry to measure").arg(doc.name) : why;
        return std::nullopt;
    }
    // Attribute texts can change while the geometry object stays the same, and they may alter the
    // measured box. Their hash, chained in drawing order, therefore takes part in the test for
    // reusing the last result.
    size_t attributes = 0;
    for (const cad::Entity& entity : doc.modelSpace)
        for (const cad::Attribute& attribute : entity.attributes)
            attributes = qHashMulti(attributes, attribute.text);
    if (m_measured && m_measured->document == doc.id && m_measured->geometry == geometry
        && m_measured->attributes == attributes)
        return m_measured->extents;
    // A failed measure is not kept, so the next request tries again.
    const std::optional<Box> box = drawnExtents(drawingInput(doc, geometry, m_options.caps), error);
    if (!box)
        return std::nullopt;
    cad::DrawnExtents e;
    // For an empty box the corners are not copied and stay at zero; callers must look at empty
    // before using them.
    e.empty = box->empty;
    if (!e.empty) {
        std::copy(std::begin(box->min), std::end(box->min), e.min);
        std::copy(std::begin(box->max), std::end(box->max), e.max);
    }
    // Holds one result only. Requests that alternate between two drawings measure again each time.
    m_measured = Measured{doc.id, geometry, attributes, e};
    return e;
}

std::optional<QByteArray> HostPlotter::preview(const cad::Document& doc, const cadcmd::PageSetup& setup,
                                               const QSize& maxSize, QString* error, const QString& layout)
{
    const std::optional<Sheet> sheet = sheetFor(setup, error);
    if (!sheet)
        return std::nullopt;
    QString why;
    // As in plot(), missing geometry without a reason does not stop the work.
    if (!doc.plotGeometry(&why) && !why.isEmpty()) {
        *error = why;
        return std::nullopt;
    }
    QByteArray png;
    cadcmd::PlotJob job{setup, {}};
    job.layout = layout;
    // A failure here is only returned to the caller. Previews do not go through failPlot, so they
    // leave no line in the record.
    if (!render(doc, job, *sheet, &png, error, &maxSize))
        return std::nullopt;
    return png;
}

// Fills a PlotInput from the drawing, job and sheet, then writes the page. With previewSize set
// the bytes put in pdf are a PNG, otherwise a PDF.
bool HostPlotter::render(const cad::Document& doc, const cadcmd::PlotJob& job, const Sheet& sheet, QByteArray* pdf,
                         QString* message, const QSize* previewSize, LeftOut* leftOut)
{
    const cadcmd::PageSetup& setup = job.setup;
    std::optional<PlotStyleTable> styles;
    // A table is loaded only when styles are on and one is named. If it cannot be loaded the plot
    // fails; it does not go on without styles.
    if (setup.useStyles && !setup.styleTable.isEmpty()) {
        styles = m_styles.load(setup.styleTable, message);
        if (!styles)
            return false;
    }
    // Made by plot() already: this only takes it.
    const std::shared_ptr<const dxf::Geometry> geometry = doc.plotGeometry(message);
    PlotInput input = drawingInput(doc, geometry.get(), m_options.caps);
    input.setup = setup;
    input.paper = sheet.paper;
    input.margins = sheet.margins;
    // Points into a local, as input.geometry does. The page has to be written completely before
    // this method returns.
    input.styles = styles ? &*styles : nullptr;
    input.title = doc.name;
    input.cancel = job.cancel;
    if (!job.layout.isEmpty()) {
        // input.layout stays negative until a name matches, which also ends the loop, so the first
        // match wins. Case is ignored. Without geometry nothing can match, and a job that names a
        // layout fails.
        for (size_t i = 0; geometry && i < geometry->layouts.size() && input.layout < 0; ++i)
            if (geometry->layouts[i].name.compare(job.layout, Qt::CaseInsensitive) == 0)
                input.layout = static_cast<int>(i);
        if (input.layout < 0) {
            *message = QStringLiteral("the drawing has no layout \"%1\"").arg(job.layout);
            return false;
        }
    }
    if (previewSize)
        return writePng(input, *previewSize, pdf, message, leftOut);
    QBuffer buffer(pdf);
    return writePdf(input, &buffer, message, leftOut);
}

std::optional<QString> HostPlotter::outputPath(const cad::Document& doc, const cadcmd::PlotJob& job,
                                               QString* message) const
{
    const QString& answer = job.outputFile;
    // A relative answer is joined to the prefix as plain text, so the prefix must end in a
    // separator: /work/ and a.pdf give /work/a.pdf. If the result is still not absolute, as with
    // an empty prefix, it is refused below.
    const QString path = QFileInfo(answer).isAbsolute() ? answer : doc.prefix + answer;
    // Only a new file or a regular file that holds no drawing takes a plot:
    // a mistyped answer must not overwrite a drawing or block on a pipe.
    // The PLOT command's outcomes read as a CAD host's English command line.
    QString why;
    std::optional<QString> checked;
    writeguard::Refusal refusal;
    if (!QFileInfo(path).isAbsolute())
        why = QStringLiteral("not an absolute path");
    else if (!(checked = writeguard::check(path, {QStringList{doc.path} + job.openDrawings, {}}, &refusal)))
        why = writeguard::englishText(refusal);
    if (!checked)
        *message = QStringLiteral("cannot plot to %1: %2").arg(path, why);
    if (checked && !m_options.plotFolder.isEmpty()) {
        const QFileInfo records(QDir(m_options.plotFolder).filePath(QStringLiteral("plots.tsv")));
        // Canonical paths see through links and "..", so another spelling of the record's name is
        // caught too. The path is empty for a file that does not exist; without the exists() test,
        // a missing record and a new output file would compare as equal.
        if (records.exists() && records.canonicalFilePath() == QFileInfo(*checked).canonicalFilePath()) {
            *message = QStringLiteral("cannot plot to %1: it is the plot folder's record of plots").arg(path);
            return std::nullopt;
        }
    }
    return checked;
}

bool HostPlotter::toFile(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf,
                         QString* message)
{
    // Held until the outcome is recorded, so another plot under this lock cannot come between the
    // write and its line.
    const QMutexLocker lock(&m_folderLock);
    // Tested after the lock is taken, as the job may have been cancelled while it waited. Nothing
    // is recorded in that case.
    if (cancelled(job)) {
        *message = QStringLiteral("cancelled");
        return false;
    }
    // Checked again: the name may have become something else while the plot rendered.
    const std::optional<QString> path = outputPath(doc, job, message);
    if (!path || !writeWhole(*path, pdf, message))
        return failPlot(doc, job, message);
    const QString outcome = QStringLiteral("written to %1").arg(*path);
    QString why;
    if (!record(doc, job.setup, outcome, *path, &why)) {
        // The file is written and stays; the plot still failed as a whole.
        *message = QStringLiteral("%1, but the plot was not recorded: %2").arg(outcome, why);
        return false;
    }
    *message = outcome;
    return true;
}

// Adds a numbered PDF to the plot folder. The file and its line in the record belong together: if
// the line cannot be written, the file is taken away again.
bool HostPlotter::toFolder(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf,
                           QString* message)
{
    const QMutexLocker lock(&m_folderLock);
    if (cancelled(job)) {
        *message = QStringLiteral("cancelled");
        return false;
    }
    const QString path = keepCopy(doc, pdf, message);
    if (path.isEmpty())
        return failPlot(doc, job, message);
    const QString outcome = QStringLiteral("written to %1").arg(path);
    QString why;
    if (!record(doc, job.setup, outcome, path, &why)) {
        // The name was free when keepCopy chose it, so this removes only what this plot wrote.
        QFile::remove(path);
        *message = QStringLiteral("not written: the plot could not be recorded: %1").arg(why);
        return false;
    }
    *message = outcome;
    return true;
}

// Used when no plot folder is set, so there is no record to write and failures return directly.
// The name is fixed for each sheet: plotting it again replaces the earlier PDF.
bool HostPlotter::besideDrawing(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf,
                                QString* message)
{
    const QMutexLocker lock(&m_folderLock);
    if (cancelled(job)) {
        *message = QStringLiteral("cancelled");
        return false;
    }
    const QString path = pdfBesideDrawing(doc.path, job.layout);
    if (path.isEmpty()) {
        *message = QStringLiteral("the drawing %1 has no folder to plot beside").arg(doc.name);
        return false;
    }
    QString why;
    // The drawing itself is listed along with the other open drawings, so the check covers it even
    // if the job does not name it.
    const std::optional<QString> target = pdfTarget(path, QStringList{doc.path} + job.openDrawings, &why);
    if (!target) {
        *message = QStringLiteral("cannot plot to %1: %2").arg(path, why);
        return false;
    }
    if (!writeWhole(*target, pdf, message))
        return false;
    *message = QStringLiteral("written to %1").arg(path);
    return true;
}

// Works in steps that can be taken back: keep a copy, submit the job held, record it, then release
// it. Nothing prints before the record is written, and until the release a failure can still
// cancel the job.
bool HostPlotter::toPrinter(const cad::Document& doc, const cadcmd::PlotJob& job, const Sheet& sheet,
                            const QByteArray& pdf, QString* message)
{
    const QMutexLocker lock(&m_folderLock);
    const QString printer = sheet.device.name;
    // For failures before a job exists: there is nothing to cancel, so the reason is only set and
    // recorded.
    const auto notSent = [&](const QString& why) {
        *message = QStringLiteral("not sent: %1").arg(why);
        return failPlot(doc, job, message);
    };
    if (cancelled(job)) {
        *message = QStringLiteral("cancelled");
        return false;
    }
    // The copy first: when the folder is full nothing is printed.
    QString copy;
    QString why;
    if (!m_options.plotFolder.isEmpty()) {
        copy = keepCopy(doc, pdf, &why);
        if (copy.isEmpty())
            return notSent(QStringLiteral("no copy could be kept: %1").arg(why));
    }
    const int id = submitHeldPdf(printer, doc.name, sheet.media, pdf, &why);
    // 0 means that no job was made, so only the kept copy has to be undone.
    if (id == 0) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        return notSent(why);
    }
    // Takes the held job back; says so when even that fails.
    const auto takeBack = [&](const QString& reason) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        QString cancelWhy;
        *message = cancelJob(printer, id, &cancelWhy)
                       ? QStringLiteral("%1; job %2 was cancelled").arg(reason).arg(id)
                       : QStringLiteral("%1; job %2 is held on %3 and could not be cancelled: %4")
                             .arg(reason).arg(id).arg(printer, cancelWhy);
        return false;
    };
    // The submission may have taken a while, so the flag is tested again before the job is
    // recorded as sent.
    if (cancelled(job))
        return takeBack(QStringLiteral("cancelled"));
    const QString outcome = QStringLiteral("sent to %1 as job %2").arg(printer).arg(id);
    // Recorded before the release, so that no sheet is printed without a line. If the line fails,
    // the held job is taken back.
    if (!record(doc, job.setup, outcome, copy, &why))
        return takeBack(QStringLiteral("not sent: the plot could not be recorded: %1").arg(why));
    if (!releaseJob(id, &why)) {
        // Called for its effects: it removes the copy, tries to cancel the job and sets the
        // message, which failPlot then records.
        takeBack(QStringLiteral("not sent: job %1 could not be released: %2").arg(id).arg(why));
        // The line just written says sent; this one below it corrects that.
        return failPlot(doc, job, message);
    }
    *message = outcome;
    return true;
}

// Counts up from 1 to the first free name: with plan-1.pdf and plan-2.pdf in the folder, the copy
// becomes plan-3.pdf. A gap is filled first. Callers hold m_folderLock, so plots under that lock
// cannot choose the same name between the test and the write. Returns an empty path when the write
// fails.
QString HostPlotter::keepCopy(const cad::Document& doc, const QByteArray& pdf, QString* error)
{
    const QDir dir(m_options.plotFolder);
    const QString base = QFileInfo(doc.name).completeBaseName();
    QString path;
    for (int n = 1;; ++n) {
        path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
        if (!nameTaken(path))
            break;
    }
    return writeWhole(path, pdf, error) ? path : QString();
}

// Adds one line for a plot to plots.tsv in the plot folder, or returns false with the reason.
bool HostPlotter::record(const cad::Document& doc, const cadcmd::PageSetup& setup, const QString& outcome,
                         const QString& file, QString* error)
{
    // Without a plot folder no record is kept, and that counts as success; otherwise a plot to a
    // named file would fail at this step.
    if (m_options.plotFolder.isEmpty())
        return true;
    // Several callers already hold this lock on the same thread, so the mutex has to be recursive.
    const QMutexLocker lock(&m_folderLock);
    // One paper unit to 100 drawing units is written as 1:100.
    const QString scale = setup.fit ? QStringLiteral("fit")
                                    : QStringLiteral("%1:%2").arg(setup.paperUnits).arg(setup.drawingUnits);
    // This order is the file's column layout: time, drawing, device, paper, style table, scale,
    // area, outcome, file. Empty values keep their place, so each line has nine fields.
    const QStringList fields = {QDateTime::currentDateTime().toString(Qt::ISODate), doc.path, setup.device,
                                setup.paper, setup.useStyles ? setup.styleTable : QString(), scale,
                                setup.extents ? QStringLiteral("extents") : QStringLiteral("limits"), outcome, file};
    QStringList line;
    for (const QString& f : fields)
        line.append(oneField(f));
    const QString path = QDir(m_options.plotFolder).filePath(QStringLiteral("plots.tsv"));
    // Opening a pipe put in its place would wait for a reader.
    if (holdsNoRegularFile(path)) {
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    writeguard::Refusal refusal;
    const std::optional<QString> target = writeguard::check(path, {}, &refusal);
    if (!target) {
        *error = QStringLiteral("cannot write %1: refused: %2").arg(path, writeguard::englishText(refusal));
        return false;
    }
    try {
        // The fields hold no tabs or line breaks by now, so the ones added here are the only
        // separators. Appending leaves earlier lines as they are.
        safefile::appendToFile(*target, (line.join(u'\t') + u'\n').toUtf8());
        return true;
    } catch (const safefile::WriteError& e) {
        *error = QStringLiteral("cannot write %1").arg(e.message());
        return false;
    }
}

} // namespace cadplot
