#include "documentproxies.h"

#include "modelproxies.h"
#include "pagetypes.h"
#include "plotproxies.h"
#include "variantcodec.h"

#include <QDBusArgument>

#include <algorithm>

namespace hostdbus {

namespace App = cadproto::Application;
namespace Docs = cadproto::Documents;
namespace Doc = cadproto::Document;
using host::HostError;
using host::Variant;

std::shared_ptr<host::IAcadDocuments> ApplicationProxy::Documents()
{
    return proxyAs<host::IAcadDocuments>(m_link, call(App::Documents).at(0));
}

std::shared_ptr<host::IAcadDocument> ApplicationProxy::ActiveDocument()
{
    return proxyAs<host::IAcadDocument>(m_link, call(App::ActiveDocument).at(0));
}

// The host receives only an object path, so the argument must be a DocumentProxy. Null or another
// implementation fails the cast and raises before anything is sent.
void ApplicationProxy::setActiveDocument(const std::shared_ptr<host::IAcadDocument>& doc)
{
    const auto* document = dynamic_cast<const DocumentProxy*>(doc.get());
    if (!document)
        throw HostError(QStringLiteral("図面ではありません"));
    call(App::SetActiveDocument, {QVariant::fromValue(QDBusObjectPath(document->path()))});
}

void ApplicationProxy::ZoomWindow(const Variant& lowerLeft, const Variant& upperRight)
{
    call(App::ZoomWindow, {encode(lowerLeft), encode(upperRight)});
}

qint32 DocumentsProxy::Count()
{
    return call(Docs::Count).at(0).toInt();
}

std::shared_ptr<host::IAcadDocument> DocumentsProxy::remoteItem(const Variant& index)
{
    return proxyAs<host::IAcadDocument>(m_link, call(Docs::Item, {encode(index)}).at(0));
}

std::shared_ptr<host::IAcadDocument> DocumentsProxy::Item(const Variant& index)
{
    qint32 j = 0;
    try {
        j = index.toInt();
    } catch (const HostError&) {
        return remoteItem(index); // the host says what is wrong with it
    }
    auto record = heldRecord(j);
    if (!record && j >= 0 && (m_total < 0 || j < m_total)) {
        // Pages start at multiples of the page size, so that a walk in any
        // order fetches each page once; a host that answers with a shorter
        // page than asked for gets asked from the index itself.
        const qint32 size = qMax(1, m_link->settings().documentPageSize);
        for (const qint32 first : {j - j % size, j}) {
            DocumentPage page = fetchDocumentPage(m_link, first);
            m_total = page.total;
            const qint32 end = page.first + qint32(page.documents.size());
            // Drop what the new page covers: it is the host's newer answer.
            std::erase_if(m_pages, [&](const DocumentPage& p) {
                return p.first < end && page.first < p.first + qint32(p.documents.size());
            });
            const auto at = std::find_if(m_pages.begin(), m_pages.end(),
                                         [&](const DocumentPage& p) { return p.first > page.first; });
            m_pages.insert(at, std::move(page));
            if ((record = heldRecord(j)) || first == j)
                break;
        }
    }
    if (!record)
        return remoteItem(index); // out of range: the host's own answer
    return std::make_shared<DocumentProxy>(m_link, record->id, record, m_nextPage);
}

std::shared_ptr<const DocumentRecord> DocumentsProxy::heldRecord(qint32 j) const
{
    for (const DocumentPage& page : m_pages)
        if (j >= page.first && j - page.first < qint32(page.documents.size()))
            return page.documents[size_t(j - page.first)];
    return nullptr;
}

Variant DocumentProxy::GetVariable(const QString& name)
{
    if (m_record)
        if (const ReadOutcome* held = m_record->variable(name.toUpper()))
            return cached([held]() -> const Variant& { return held->valueOrRaise(); });
    // EXTMIN and EXTMAX measure the drawing, on the host's worker after
    // the plots and saves before them: waited for as long as the host works.
    if (name.compare(u"EXTMIN", Qt::CaseInsensitive) == 0 || name.compare(u"EXTMAX", Qt::CaseInsensitive) == 0)
        return decode(m_link->callLong(path(), Doc::GetVariable, {name}).at(0));
    return decode(call(Doc::GetVariable, {name}).at(0));
}

std::shared_ptr<host::IAcadModelSpace> DocumentProxy::ModelSpace()
{
    if (m_record) {
        // The value is dropped on purpose: the proxy is built from the document's id, and this
        // step only raises a failure the record holds.
        cached([this] { m_record->modelSpace.valueOrRaise(); });
        return std::make_shared<ModelSpaceProxy>(m_link, m_id, m_nextPage, m_record->next);
    }
    return proxyAs<host::IAcadModelSpace>(m_link, call(Doc::ModelSpace).at(0));
}

std::shared_ptr<host::IAcadPlotConfigurations> DocumentProxy::PlotConfigurations()
{
    return proxyAs<host::IAcadPlotConfigurations>(m_link, call(Doc::PlotConfigurations).at(0));
}

std::shared_ptr<host::IAcadPlot> DocumentProxy::Plot()
{
    return proxyAs<host::IAcadPlot>(m_link, call(Doc::Plot).at(0));
}

void DocumentProxy::Regen(qint32 which)
{
    call(Doc::Regen, {which});
}

host::CommandOutcome DocumentProxy::SendCommand(const QString& text)
{
    // A command text may plot or save for longer than the ordinary timeout, hence callLong(). It
    // has already checked the answer's signature, so the two results can be read by position.
    const QList<QVariant> answer = m_link->callLong(path(), Doc::SendCommand, {text});
    host::CommandOutcome outcome;
    const auto results = qvariant_cast<QDBusArgument>(answer.at(0));
    const cadproto::ArrayReading array(results);
    while (!results.atEnd()) {
        cadproto::CommandResultEntry r;
        results >> r;
        outcome.results.append(host::CommandResult{r.command, r.done, r.message});
    }
    outcome.waiting = answer.at(1).toString();
    return outcome;
}

void DocumentProxy::Activate()
{
    call(Doc::Activate);
}

QByteArray DocumentProxy::Preview(const QString& device, const QString& paper, const QString& styleTable,
                                  double scale, qint32 width, qint32 height, const QString& layout)
{
    // Rendered on the host's worker, as a plot is.
    return m_link->callLong(path(), Doc::Preview, {device, paper, styleTable, scale, width, height, layout})
        .at(0)
        .toByteArray();
}

QStringList DocumentProxy::Layouts()
{
    // Answered once the geometry is built, on the host's worker when it is not yet.
    return m_link->callLong(path(), Doc::Layouts, {}).at(0).toStringList();
}

} // namespace hostdbus
