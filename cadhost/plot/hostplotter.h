#pragma once

// cadhost's plots: rendered to PDF and sent to a CUPS printer, or written
// to a file; with a plot folder each plot is also kept there as a PDF with
// a line in plots.tsv, and the device "PDF" only writes there. Without a
// plot folder the device "PDF" writes beside the drawing, as
// <drawing>-<layout>.pdf (pdfBesideDrawing).
//
// A plot is reported done only when all of it was: the PDF, its
// copy, its line in plots.tsv and the CUPS job. Files are written whole or
// not at all (safefile). plot() may run on a worker thread while the other
// calls come from the main one; a plot whose job's cancel flag is set ends
// as failed with nothing sent or written.

#include "pdfplot.h"
#include "plotcost.h"
#include "plotstylelibrary.h"

#include "cadhost/model/plotbackend.h"

#include <QList>
#include <QMarginsF>
#include <QMutex>
#include <QRecursiveMutex>
#include <QPageSize>
#include <optional>

namespace cadplot {

// Where the device "PDF" writes a drawing's plot without a plot folder:
// beside the drawing, named after it and its layout ("Model" for model
// space): /p/A-101.dxf → /p/A-101-Model.pdf, /p/A-101-Layout1.pdf. Characters
// a file name cannot hold become "_". Empty for a drawing with no file.
QString pdfBesideDrawing(const QString& drawingPath, const QString& layout);
// The file such a plot may replace: a new one, or a PDF that is no open
// drawing and that the write guard allows; nullopt with the reason else.
std::optional<QString> pdfTarget(const QString& path, const QStringList& openDrawings, QString* reason);

struct PlotterOptions
{
    QString styleFolder; // empty: the built-in tables
    QString plotFolder;  // empty: no copies; "PDF" writes beside the drawing
    PlotCaps caps{};     // what a drawing may expand to and draw
};

class HostPlotter : public cad::PlotBackend
{
public:
    explicit HostPlotter(PlotterOptions options);

    QStringList devices() override;
    QStringList papers(const QString& device) override;
    QStringList styleTables() override;
    void refresh() override;
    bool plot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message) override;
    std::optional<cad::DrawnExtents> extents(const cad::Document& doc, QString* error) override;
    std::optional<QByteArray> preview(const cad::Document& doc, const cadcmd::PageSetup& setup, const QSize& maxSize,
                                      QString* error, const QString& layout = QString()) override;

    static constexpr char16_t kPdfDevice[] = u"PDF";

private:
    struct Device
    {
        QString name;
        QList<QPageSize> papers;
        bool cups = true;
    };
    struct Sheet // what the plot was asked for, looked up once
    {
        Device device;
        QPageSize paper;
        QString media; // the queue's key of the paper
        QMarginsF margins;
    };
    const QList<Device>& deviceList(); // the CUPS lock held
    std::optional<Sheet> sheetFor(const cadcmd::PageSetup& setup, QString* message);
    // The page as PDF, or as a PNG of at most *previewSize pixels.
    bool render(const cad::Document& doc, const cadcmd::PlotJob& job, const Sheet& sheet, QByteArray* pdf,
                QString* message, const QSize* previewSize = nullptr, LeftOut* leftOut = nullptr);
    std::optional<QString> outputPath(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message) const;
    // Records a failed plot (not a cancelled one); false.
    bool failPlot(const cad::Document& doc, const cadcmd::PlotJob& job, QString* message);
    bool toFile(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf, QString* message);
    bool toFolder(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf, QString* message);
    bool besideDrawing(const cad::Document& doc, const cadcmd::PlotJob& job, const QByteArray& pdf, QString* message);
    bool toPrinter(const cad::Document& doc, const cadcmd::PlotJob& job, const Sheet& sheet, const QByteArray& pdf,
                   QString* message);
    QString keepCopy(const cad::Document& doc, const QByteArray& pdf, QString* error);
    bool record(const cad::Document& doc, const cadcmd::PageSetup& setup, const QString& outcome, const QString& file,
                QString* error);

    const PlotterOptions m_options;
    const PlotStyleLibrary m_styles;
    std::optional<QList<Device>> m_devices; // read at first use and at each refresh
    // The last drawing measured: EXTMIN and EXTMAX come one after the other.
    struct Measured
    {
        quint64 document = 0;
        const void* geometry = nullptr;
        size_t attributes = 0; // a hash of its attribute values: they move text
        cad::DrawnExtents extents;
    };
    std::optional<Measured> m_measured;
    // A copy's name is taken, the copy written and its line appended by one plot at a time.
    QRecursiveMutex m_folderLock;
};

} // namespace cadplot
