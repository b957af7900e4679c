#pragma once

#include "proxies.h"

namespace hostdbus {

// Count and Item are served from pages of entities; one page is kept, the
// entities taken from a page keep theirs. The first page is small, later ones
// grow, and the next one (or the next document's first) is asked for as soon
// as a page arrives.
class ModelSpaceProxy final : public host::IAcadModelSpace, public Proxy
{
public:
    // nextPage, nextDocument: where to ask ahead for the first page of the
    // document a documents loop reaches next, once this one is all fetched.
    ModelSpaceProxy(std::shared_ptr<Link> link, quint64 document, std::shared_ptr<NextDocumentPage> nextPage = {},
                    quint64 nextDocument = 0)
        : Proxy(std::move(link)), m_document(document), m_nextPage(std::move(nextPage)), m_nextDocument(nextDocument) {}
    QString path() const override { return cadproto::documentPath(m_document) + QStringLiteral("/ModelSpace"); }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    qint32 Count() override;
    std::shared_ptr<host::IAcadEntity> Item(const host::Variant& index) override;

private:
    std::shared_ptr<host::IAcadEntity> remoteItem(const host::Variant& index);
    void turnTo(qint32 k);
    quint64 m_document;
    std::shared_ptr<const EntityPage> m_page;
    std::optional<PendingEntityPage> m_ahead; // the page after m_page, asked for already
    std::shared_ptr<NextDocumentPage> m_nextPage;
    quint64 m_nextDocument;
};

class EntityProxy final : public host::IAcadBlockReference, public Proxy
{
public:
    // page: where its reads are answered from, or null to ask the host.
    EntityProxy(std::shared_ptr<Link> link, quint64 document, qint32 position,
                std::shared_ptr<const EntityPage> page = {})
        : Proxy(std::move(link)), m_document(document), m_position(position), m_page(std::move(page)) {}
    QString path() const override { return cadproto::entityPath(m_document, m_position); }

    host::ObjectRef queryInterface(host::InterfaceId id) override;
    QString EntityName() override;
    QString Name() override;
    bool HasAttributes() override;
    host::Variant GetAttributes() override;

private:
    const BlockRecord* block() const { return m_page ? m_page->block(m_position) : nullptr; }
    quint64 m_document;
    qint32 m_position;
    std::shared_ptr<const EntityPage> m_page;
};

class AttributeProxy final : public host::IAcadAttributeReference, public Proxy
{
public:
    AttributeProxy(std::shared_ptr<Link> link, quint64 document, qint32 entity, qint32 element,
                   std::shared_ptr<const EntityPage> page = {}, const AttributeRecord* record = nullptr)
        : Proxy(std::move(link)), m_document(document), m_entity(entity), m_element(element),
          m_page(std::move(page)), m_record(record) {}
    QString path() const override { return cadproto::attributePath(m_document, m_entity, m_element); }

    host::ObjectRef queryInterface(host::InterfaceId id) override;
    QString TagString() override;
    QString TextString() override;
    void setTextString(const QString& text) override;
    void Update() override;

private:
    quint64 m_document;
    qint32 m_entity;
    qint32 m_element;
    std::shared_ptr<const EntityPage> m_page; // keeps m_record alive
    const AttributeRecord* m_record;           // null: ask the host
};

} // namespace hostdbus
