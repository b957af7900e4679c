/*
 * Turns the report of a plot run into one PDF of its finished sheets. The path setPdfSheetFile
 * builds from folder and row ties the steps together: plottedSheets uses it to find the row behind
 * a report entry, and SetPdfPlaces to reopen a sheet and count its pages. writeSetPdf merges in
 * memory before it writes, so a failed merge does not touch the target.
 */
#include "setpdf.h"

#include "config/safefile.h"
#include "config/writeguard.h"
#include "model/gridmodel.h"
#include "model/runreport.h"
#include "qpdfmerge.h"
#include "setpdf_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <vector>

QString setPdfSheetFile(const QString& folder, int row)
{
    // Padded to five digits: row 7 gives "sheet-00007.pdf".
    return folder + QStringLiteral("/sheet-%1.pdf").arg(row, 5, 10, QLatin1Char('0'));
}

QList<SetPdfSheet> plottedSheets(const RunReport& report, const GridModel& list, const GridModel& info,
                                 const QString& folder)
{
    QHash<QString, int> rowOf;
    for (int r = 1; r < list.rows(); ++r)
        rowOf.insert(setPdfSheetFile(folder, r), r);
    QList<SetPdfSheet> sheets;
    for (const RunReportEntry& e : report.entries()) {
        // Rows start at 1, so 0 can stand for a file that is no sheet of this list.
        const int row = rowOf.value(e.file, 0);
        if (e.outcome != RunOutcome::Done || row == 0)
            continue;
        QStringList title{list.cell(0, row), list.cell(1, row)};
        if (info.cols() > 5) { // n + 5 columns: the first definition is column 2
            // The first information row with the drawing's number decides, even when its value is
            // blank and adds nothing to the title.
            for (int r = 1; r < info.rows(); ++r) {
                if (info.cell(0, r) != list.cell(0, row))
                    continue;
                if (const QString value = info.cell(2, r).trimmed(); !value.isEmpty())
                    title << value;
                break;
            }
        }
        sheets.append({e.file, title.join(QLatin1Char(' '))});
    }
    return sheets;
}

int pdfPageCount(const QString& path)
{
    try {
        return qpdfmerge::pageCount(setpdf::qpdfFileName(path));
    } catch (const std::exception& e) {
        throw SetPdfError(QStringLiteral("%1: %2").arg(path, setpdf::qpdfText(e.what())));
    }
}

QString SetPdfPlaces::placeOf(int row, const QString& where)
{
    int pages = 0;
    try {
        pages = pdfPageCount(setPdfSheetFile(m_folder, row));
    } catch (const SetPdfError&) {
        return where;
    }
    // With m_next at 3, a two-page sheet moves it to 5 and reads "pages 3-4". An unreadable sheet
    // returned earlier without advancing it. Calls must follow the order of the merge, or the
    // numbers will not match the set.
    const int first = m_next;
    m_next += pages;
    if (pages == 1)
        return QStringLiteral("page %1 of %2").arg(first).arg(m_setName);
    return QStringLiteral("pages %1-%2 of %3").arg(first).arg(m_next - 1).arg(m_setName);
}

QString partialSetPdfFile(const QString& setPath)
{
    // Only the last suffix is split off: "a.b.pdf" becomes "a.b.partial.pdf", and "set" becomes
    // "set.partial.pdf".
    const QFileInfo info(setPath);
    const QString suffix = info.suffix();
    const QString name = suffix.isEmpty() ? info.fileName() + QStringLiteral(".partial.pdf")
                                          : info.completeBaseName() + QStringLiteral(".partial.") + suffix;
    return QDir::cleanPath(info.dir().filePath(name));
}

int writeSetPdf(const QList<SetPdfSheet>& sheets, const QString& outPath, const QStringList& openDrawings)
{
    std::vector<qpdfmerge::Source> sources;
    // Same order as sheets, so that the index in a SourceError finds the sheet again.
    for (const SetPdfSheet& sheet : sheets)
        sources.push_back({setpdf::qpdfFileName(sheet.pdfPath), sheet.title.toStdString()});
    QByteArray bytes;
    int pages = 0;
    try {
        qpdfmerge::Merged merged = qpdfmerge::merge(sources);
        bytes = QByteArray(merged.bytes.data(), qsizetype(merged.bytes.size()));
        pages = merged.pages;
    } catch (const qpdfmerge::SourceError& e) {
        throw SetPdfError(QStringLiteral("%1: %2").arg(sheets.at(qsizetype(e.index)).pdfPath,
                                                       setpdf::qpdfText(e.what())));
    } catch (const std::exception& e) {
        throw SetPdfError(setpdf::qpdfText(e.what()));
    }
    try {
        safefile::writeFile(writeguard::require(outPath, {openDrawings, {}}), bytes);
    } catch (const safefile::WriteError& e) {
        throw SetPdfError(e.japaneseMessage());
    }
    return pages;
}
