#pragma once

#include "proxies.h"

namespace hostdbus {

// Count and Item are served from pages of entities; one page is kept, the
// entities taken from a page keep theirs.
class ModelSpaceProxy final : public host::IAcadModelSpace, public Proxy
{
public:
    ModelSpaceProxy(std::shared_ptr<Link> link, quint64 document) : Proxy(std::move(link)), m_document(document) {}
    QString path() const override { return cadproto::documentPath(m_document) + QStringLiteral("/ModelSpace"); }
    host::ObjectRef queryInterface(host::InterfaceId id) override { return remoteQuery(id); }
    qint32 Count() override;
    std::shared_ptr<host::IAcadEntity> Item(const host::Variant& index) override;

private:
    std::shared_ptr<host::IAcadEntity> remoteItem(const host::Variant& index);
    quint64 m_document;
    std::shared_ptr<const EntityPage> m_page;
};

class EntityProxy final : public host::IAcadBlockReference, public Proxy
{
public:
    // record: aliases its page, or null when nothing was fetched ahead.
    EntityProxy(std::shared_ptr<Link> link, quint64 document, qint32 position,
                std::shared_ptr<const EntityRecord> record = {}, quint64 writeMark = 0)
        : Proxy(std::move(link)), m_document(document), m_position(position), m_record(std::move(record)),
          m_writeMark(writeMark) {}
    QString path() const override { return cadproto::entityPath(m_document, m_position); }

    host::ObjectRef queryInterface(host::InterfaceId id) override;
    QString EntityName() override;
    QString Name() override;
    bool HasAttributes() override;
    host::Variant GetAttributes() override;

private:
    const BlockRecord* block() const { return m_record ? m_record->block.get() : nullptr; }
    quint64 m_document;
    qint32 m_position;
    std::shared_ptr<const EntityRecord> m_record;
    quint64 m_writeMark;
};

class AttributeProxy final : public host::IAcadAttributeReference, public Proxy
{
public:
    AttributeProxy(std::shared_ptr<Link> link, quint64 document, qint32 entity, qint32 element,
                   std::shared_ptr<const EntityRecord> record = {}, quint64 writeMark = 0)
        : Proxy(std::move(link)), m_document(document), m_entity(entity), m_element(element),
          m_record(std::move(record)), m_writeMark(writeMark) {}
    QString path() const override { return cadproto::attributePath(m_document, m_entity, m_element); }

    host::ObjectRef queryInterface(host::InterfaceId id) override;
    QString TagString() override;
    QString TextString() override;
    void setTextString(const QString& text) override;
    void Update() override;

private:
    const AttributeRecord* attribute() const;
    quint64 m_document;
    qint32 m_entity;
    qint32 m_element;
    std::shared_ptr<const EntityRecord> m_record;
    quint64 m_writeMark;
};

} // namespace hostdbus
