#include "hostplotter.h"

#include "cupsjob.h"
#include "pdfplot.h"

#include "cadhost/model/drawingmodel.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace cadplot {
namespace {

QList<QPageSize> pdfPapers()
{
    QList<QPageSize> list;
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A2, QPageSize::A1, QPageSize::A0,
                                           QPageSize::B4, QPageSize::B5, QPageSize::Letter, QPageSize::Legal,
                                           QPageSize::Tabloid})
        list.append(QPageSize(id));
    return list;
}

QString oneField(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

HostPlotter::HostPlotter(PlotterOptions options) : m_options(std::move(options)), m_styles(m_options.styleFolder) {}

const QList<HostPlotter::Device>& HostPlotter::deviceList()
{
    if (!m_devices) {
        QList<Device> list;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            list.append(Device{info.printerName(), info.supportedPageSizes(), true});
        if (!m_options.plotFolder.isEmpty())
            list.append(Device{QString::fromUtf16(kPdfDevice), pdfPapers(), false});
        m_devices = std::move(list);
    }
    return *m_devices;
}

const HostPlotter::Device* HostPlotter::device(const QString& name)
{
    for (const Device& d : deviceList()) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

QStringList HostPlotter::devices()
{
    QStringList names;
    for (const Device& d : deviceList())
        names.append(d.name);
    return names;
}

QStringList HostPlotter::papers(const QString& name)
{
    QStringList names;
    if (const Device* d = device(name)) {
        for (const QPageSize& size : d->papers)
            names.append(size.name());
    }
    return names;
}

QStringList HostPlotter::styleTables()
{
    return m_styles.names();
}

void HostPlotter::refresh()
{
    m_devices.reset();
}

bool HostPlotter::plot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message)
{
    const cadcmd::PageSetup& setup = job.setup;
    const Device* target = device(setup.device);
    const QPageSize* paper = nullptr;
    if (target) {
        for (const QPageSize& size : target->papers) {
            if (size.name() == setup.paper)
                paper = &size;
        }
    }
    QByteArray pdf;
    QString file;
    bool ok = false;
    if (!target)
        *message = QStringLiteral("no plot device \"%1\"").arg(setup.device);
    else if (!paper)
        *message = QStringLiteral("the device \"%1\" has no paper \"%2\"").arg(setup.device, setup.paper);
    else
        ok = render(doc, setup, *target, *paper, &pdf, message) && deliver(doc, job, pdf, &file, message);
    record(doc, setup, ok ? *message : QStringLiteral("failed: ") + *message, file);
    return ok;
}

bool HostPlotter::render(const cad::Document& doc, const cadcmd::PageSetup& setup, const Device& device,
                         const QPageSize& paper, QByteArray* pdf, QString* message)
{
    std::optional<PlotStyleTable> styles;
    if (setup.useStyles && !setup.styleTable.isEmpty()) {
        styles = m_styles.load(setup.styleTable, message);
        if (!styles)
            return false;
    }
    PlotInput input;
    input.geometry = doc.geometry.get();
    std::copy(std::begin(doc.limMin), std::end(doc.limMin), input.limMin);
    std::copy(std::begin(doc.limMax), std::end(doc.limMax), input.limMax);
    const QList<cad::Entity>& entities = doc.modelSpace;
    input.attributeText = [&entities](int entity, int attribute) {
        if (entity < 0 || entity >= entities.size() || attribute < 0 || attribute >= entities[entity].attributes.size())
            return QString();
        return entities[entity].attributes[attribute].text;
    };
    input.setup = setup;
    input.paper = paper;
    if (device.cups) {
        QPrinter printer(QPrinterInfo::printerInfo(device.name), QPrinter::HighResolution);
        printer.setPageSize(paper);
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        input.margins = layout.minimumMargins();
    }
    input.styles = styles ? &*styles : nullptr;
    input.title = doc.name;
    QBuffer buffer(pdf);
    return writePdf(input, &buffer, message);
}

bool HostPlotter::deliver(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf, QString* file,
                          QString* message)
{
    if (!job.outputFile.isEmpty()) {
        *file = QFileInfo(job.outputFile).isAbsolute() ? job.outputFile : doc.prefix + job.outputFile;
        if (!writeFile(*file, pdf, message))
            return false;
        *message = QStringLiteral("written to %1").arg(*file);
        return true;
    }
    const Device* target = device(job.setup.device);
    QString copyError;
    if (!m_options.plotFolder.isEmpty()) {
        *file = keepCopy(doc, pdf, &copyError);
        if (file->isEmpty() && !target->cups) {
            *message = copyError;
            return false;
        }
    }
    if (!target->cups) {
        *message = QStringLiteral("written to %1").arg(*file);
        return true;
    }
    QString media;
    for (const QPageSize& size : target->papers) {
        if (size.name() == job.setup.paper)
            media = size.key();
    }
    const int jobId = printPdf(target->name, doc.name, media, pdf, message);
    if (jobId == 0)
        return false;
    *message = QStringLiteral("sent to %1 as job %2").arg(target->name).arg(jobId);
    if (!copyError.isEmpty())
        *message += QStringLiteral(" (no copy: %1)").arg(copyError);
    return true;
}

QString HostPlotter::keepCopy(const cad::Document& doc, const QByteArray& pdf, QString* error)
{
    const QDir dir(m_options.plotFolder);
    const QString base = QFileInfo(doc.name).completeBaseName();
    QString path;
    for (int n = 1;; ++n) {
        path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
        if (!QFileInfo::exists(path))
            break;
    }
    return writeFile(path, pdf, error) ? path : QString();
}

void HostPlotter::record(const cad::Document& doc, const cadcmd::PageSetup& setup, const QString& outcome,
                         const QString& file)
{
    if (m_options.plotFolder.isEmpty())
        return;
    const QString scale = setup.fit ? QStringLiteral("fit")
                                    : QStringLiteral("%1:%2").arg(setup.paperUnits).arg(setup.drawingUnits);
    const QStringList fields = {QDateTime::currentDateTime().toString(Qt::ISODate), doc.path, setup.device,
                                setup.paper, setup.useStyles ? setup.styleTable : QString(), scale,
                                setup.extents ? QStringLiteral("extents") : QStringLiteral("limits"), outcome, file};
    QStringList line;
    for (const QString& f : fields)
        line.append(oneField(f));
    QFile tsv(QDir(m_options.plotFolder).filePath(QStringLiteral("plots.tsv")));
    if (tsv.open(QIODevice::WriteOnly | QIODevice::Append))
        tsv.write((line.join(u'\t') + u'\n').toUtf8());
}

} // namespace cadplot
