/*
 * Joins the pages of several PDFs into one document built in memory and returned as bytes. merge
 * copies pages source by source and notes each source's first page with its title; addOutline then
 * turns those notes into a linked bookmark list, and the writer serialises everything last.
 * Failures tied to one source leave as SourceError with its index, so the caller can name the
 * file.
 */
#include "qpdfmerge.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <utility>

namespace qpdfmerge {
namespace {

// The outline: one entry per sheet, pointing at its first page.
void addOutline(QPDF& pdf, const std::vector<std::pair<QPDFObjectHandle, std::string>>& entries)
{
    if (entries.empty())
        return;
    // Indirect, like the items below, because parent and items refer to each other, and such
    // cycles need references.
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    for (const auto& [page, title] : entries) {
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        item.replaceKey("/Parent", outlines);
        QPDFObjectHandle dest = QPDFObjectHandle::newArray();
        dest.appendItem(page);
        dest.appendItem(QPDFObjectHandle::newName("/Fit"));
        item.replaceKey("/Dest", dest);
        items.push_back(item);
    }
    // A second pass, since /Next needs the following item to exist already. Of three items, the
    // first gets only /Next, the middle one both links, the last only /Prev.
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

Merged merge(const std::vector<Source>& sources)
{
    Merged merged;
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper outPages(out);
    // Each source stays open until the set is written: copied pages take
    // their streams from it then.
    std::vector<std::unique_ptr<QPDF>> open;
    std::vector<std::pair<QPDFObjectHandle, std::string>> outline;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::vector<QPDFPageObjectHelper> copied;
        auto source = std::make_unique<QPDF>();
        try {
            source->processFile(sources[i].path.c_str());
            copied = QPDFPageDocumentHelper(*source).getAllPages();
        } catch (const std::exception& e) {
            throw SourceError(i, e.what());
        }
        if (copied.empty())
            throw SourceError(i, "the PDF has no page");
        bool first = true;
        for (const QPDFPageObjectHelper& page : copied) {
            try {
                outPages.addPage(page, false);
            } catch (const std::exception& e) {
                throw SourceError(i, e.what());
            }
            // The page is fetched back from the output, where addPage has just put its copy last:
            // a bookmark must point at that copy, not at the page object of the source document.
            if (first)
                outline.emplace_back(outPages.getAllPages().back().getObjectHandle(), sources[i].title);
            first = false;
            ++merged.pages;
        }
        open.push_back(std::move(source));
    }
    addOutline(out, outline);
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.setStaticID(false);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The size is passed explicitly, as PDF data may contain zero bytes that would end a C string.
    merged.bytes.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    return merged;
}

int pageCount(const std::string& path)
{
    QPDF pdf;
    pdf.processFile(path.c_str());
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

} // namespace qpdfmerge
