#include "setpdf.h"

#include "config/safefile.h"
#include "config/writeguard.h"
#include "model/gridmodel.h"
#include "model/runreport.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <memory>
#include <vector>

namespace {

// The outline: one entry per sheet, pointing at its first page.
void addOutline(QPDF& pdf, const std::vector<std::pair<QPDFObjectHandle, QString>>& entries)
{
    if (entries.empty())
        return;
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    for (const auto& [page, title] : entries) {
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
        item.replaceKey("/Parent", outlines);
        QPDFObjectHandle dest = QPDFObjectHandle::newArray();
        dest.appendItem(page);
        dest.appendItem(QPDFObjectHandle::newName("/Fit"));
        item.replaceKey("/Dest", dest);
        items.push_back(item);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            items[i].replaceKey("/Prev", items[i - 1]);
        if (i + 1 < items.size())
            items[i].replaceKey("/Next", items[i + 1]);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

} // namespace

QString setPdfSheetFile(const QString& folder, int row)
{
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
        const int row = rowOf.value(e.file, 0);
        if (e.outcome != RunOutcome::Done || row == 0)
            continue;
        QStringList title{list.cell(0, row), list.cell(1, row)};
        if (info.cols() > 5) { // n + 5 columns: the first definition is column 2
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
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception& e) {
        throw SetPdfError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(e.what())));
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
    const int first = m_next;
    m_next += pages;
    if (pages == 1)
        return QStringLiteral("page %1 of %2").arg(first).arg(m_setName);
    return QStringLiteral("pages %1-%2 of %3").arg(first).arg(m_next - 1).arg(m_setName);
}

QString partialSetPdfFile(const QString& setPath)
{
    const QFileInfo info(setPath);
    const QString suffix = info.suffix();
    const QString name = suffix.isEmpty() ? info.fileName() + QStringLiteral(".partial.pdf")
                                          : info.completeBaseName() + QStringLiteral(".partial.") + suffix;
    return QDir::cleanPath(info.dir().filePath(name));
}

int writeSetPdf(const QList<SetPdfSheet>& sheets, const QString& outPath, const QStringList& openDrawings)
{
    QByteArray bytes;
    int pages = 0;
    QString current;
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // Each source stays open until the set is written: copied pages
        // take their streams from it then.
        std::vector<std::unique_ptr<QPDF>> sources;
        std::vector<std::pair<QPDFObjectHandle, QString>> outline;
        for (const SetPdfSheet& sheet : sheets) {
            current = sheet.pdfPath;
            auto source = std::make_unique<QPDF>();
            const QByteArray path = QFile::encodeName(sheet.pdfPath);
            source->processFile(path.constData());
            QPDFPageDocumentHelper sourcePages(*source);
            const std::vector<QPDFPageObjectHelper> copied = sourcePages.getAllPages();
            if (copied.empty())
                throw SetPdfError(QStringLiteral("%1: the PDF has no page").arg(sheet.pdfPath));
            bool first = true;
            for (const QPDFPageObjectHelper& page : copied) {
                outPages.addPage(page, false);
                if (first)
                    outline.emplace_back(outPages.getAllPages().back().getObjectHandle(), sheet.title);
                first = false;
                ++pages;
            }
            sources.push_back(std::move(source));
        }
        current.clear();
        addOutline(out, outline);
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setStaticID(false);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        bytes = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const SetPdfError&) {
        throw;
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        throw SetPdfError(current.isEmpty() ? what : QStringLiteral("%1: %2").arg(current, what));
    }
    try {
        safefile::writeFile(writeguard::require(outPath, {openDrawings, {}}), bytes);
    } catch (const safefile::WriteError& e) {
        throw SetPdfError(e.message());
    }
    return pages;
}
