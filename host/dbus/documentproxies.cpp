#include "documentproxies.h"

#include "modelproxies.h"
#include "pagetypes.h"
#include "plotproxies.h"
#include "variantcodec.h"

#include <QDBusArgument>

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
    const auto held = [this, j]() -> std::shared_ptr<const DocumentRecord> {
        if (!m_page || j < m_page->first || j - m_page->first >= qint32(m_page->documents.size()))
            return nullptr;
        return m_page->documents[size_t(j - m_page->first)];
    };
    auto record = held();
    if (!record && j >= 0 && (!m_page || j < m_page->total)) {
        m_page = fetchDocumentPage(m_link, j);
        record = held();
    }
    if (!record)
        return remoteItem(index); // out of range: the host's own answer
    return std::make_shared<DocumentProxy>(m_link, record->id, record, m_nextPage);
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
