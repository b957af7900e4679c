#pragma once

#include "proxies.h"

namespace hostdbus {

class ApplicationProxy final : public host::IAcadApplication, public Proxy
{
public:
    using Proxy::Proxy;
    QString path() const override { return cadproto::str(cadproto::kApplicationPath); }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    std::shared_ptr<host::IAcadDocuments> Documents() override;
    std::shared_ptr<host::IAcadDocument> ActiveDocument() override;
    void setActiveDocument(const std::shared_ptr<host::IAcadDocument>& doc) override;
    void ZoomWindow(const host::Variant& lowerLeft, const host::Variant& upperRight) override;
};

// Count goes to the host every time; Item is served from the pages of
// documents this object has fetched: every page is kept while it is held,
// so rows visited in any order (sorted by sheet, say) cost one fetch a page.
class DocumentsProxy final : public host::IAcadDocuments, public Proxy
{
public:
    using Proxy::Proxy;
    QString path() const override { return cadproto::str(cadproto::kDocumentsPath); }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    qint32 Count() override;
    std::shared_ptr<host::IAcadDocument> Item(const host::Variant& index) override;

private:
    std::shared_ptr<host::IAcadDocument> remoteItem(const host::Variant& index);
    std::shared_ptr<const DocumentRecord> heldRecord(qint32 j) const;
    std::vector<DocumentPage> m_pages; // ascending by first, none overlapping
    qint32 m_total = -1;               // the Count of the last page fetched
    std::shared_ptr<NextDocumentPage> m_nextPage = std::make_shared<NextDocumentPage>();
};

class DocumentProxy final : public host::IAcadDocument, public Proxy
{
public:
    // Without a record the proxy still works: its reads then go to the host.
    DocumentProxy(std::shared_ptr<Link> link, quint64 id, std::shared_ptr<const DocumentRecord> record = {},
                  std::shared_ptr<NextDocumentPage> nextPage = {})
        : Proxy(std::move(link)), m_id(id), m_record(std::move(record)), m_nextPage(std::move(nextPage)) {}
    QString path() const override { return cadproto::documentPath(m_id); }
    quint64 id() const { return m_id; }

    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    host::Variant GetVariable(const QString& name) override;
    std::shared_ptr<host::IAcadModelSpace> ModelSpace() override;
    std::shared_ptr<host::IAcadPlotConfigurations> PlotConfigurations() override;
    std::shared_ptr<host::IAcadPlot> Plot() override;
    void Regen(qint32 which) override;
    host::CommandOutcome SendCommand(const QString& text) override;
    void Activate() override;
    QByteArray Preview(const QString& device, const QString& paper, const QString& styleTable, double scale,
                       qint32 width, qint32 height, const QString& layout = QString()) override;
    QStringList Layouts() override;

private:
    quint64 m_id;
    std::shared_ptr<const DocumentRecord> m_record; // null: nothing fetched ahead
    std::shared_ptr<NextDocumentPage> m_nextPage;    // of the documents loop it came from
};

} // namespace hostdbus
