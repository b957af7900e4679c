#include "modelproxies.h"

namespace hostdbus {

namespace MS = cadproto::ModelSpace;
namespace Ent = cadproto::Entity;
namespace Blk = cadproto::BlockReference;
namespace Att = cadproto::AttributeReference;
using cadproto::Read;
using host::HostError;
using host::InterfaceId;
using host::Variant;

qint32 ModelSpaceProxy::Count()
{
    if (!m_page)
        m_page = fetchEntityPage(*m_link, m_document, 0);
    return m_page->total;
}

std::shared_ptr<host::IAcadEntity> ModelSpaceProxy::remoteItem(const Variant& index)
{
    return proxyAs<host::IAcadEntity>(m_link, call(MS::Item, {encode(index)}).at(0));
}

std::shared_ptr<host::IAcadEntity> ModelSpaceProxy::Item(const Variant& index)
{
    qint32 k = 0;
    try {
        k = index.toInt();
    } catch (const HostError&) {
        return remoteItem(index); // the host says what is wrong with it
    }
    const auto holds = [this, k] {
        return m_page && k >= m_page->first && k - m_page->first < qint32(m_page->entities.size());
    };
    if (!holds() && k >= 0 && (!m_page || k < m_page->total))
        m_page = fetchEntityPage(*m_link, m_document, k);
    if (!holds())
        return remoteItem(index); // out of range: the host's own answer
    const EntityRecord& record = m_page->entities[size_t(k - m_page->first)];
    return std::make_shared<EntityProxy>(m_link, m_document, k,
                                         std::shared_ptr<const EntityRecord>(m_page, &record), m_page->writeMark);
}

host::ObjectRef EntityProxy::queryInterface(InterfaceId id)
{
    if (!m_record)
        return remoteQuery(id);
    if (id != InterfaceId::BlockReference)
        return nullptr;
    m_record->raiseIfFailed(Read::QueryBlockReference);
    return m_record->block ? self() : nullptr;
}

QString EntityProxy::EntityName()
{
    if (!m_record)
        return call(Ent::EntityName).at(0).toString();
    m_record->raiseIfFailed(Read::EntityName);
    return m_record->name;
}

QString EntityProxy::Name()
{
    if (!block())
        return call(Blk::Name).at(0).toString();
    m_record->raiseIfFailed(Read::Name);
    return block()->name;
}

bool EntityProxy::HasAttributes()
{
    if (!block())
        return call(Blk::HasAttributes).at(0).toBool();
    m_record->raiseIfFailed(Read::HasAttributes);
    return block()->hasAttributes;
}

Variant EntityProxy::GetAttributes()
{
    if (!block())
        return decode(call(Blk::GetAttributes).at(0));
    m_record->raiseIfFailed(Read::GetAttributes);
    host::VariantArray array;
    array.lowerBound = block()->lowerBound;
    const auto n = qint32(block()->attributes.size());
    array.items.reserve(size_t(n));
    for (qint32 i = 0; i < n; ++i)
        array.items.emplace_back(host::ObjectRef(
            std::make_shared<AttributeProxy>(m_link, m_document, m_position, i, m_record, m_writeMark)));
    return Variant(std::move(array));
}

const AttributeRecord* AttributeProxy::attribute() const
{
    if (!m_record || !m_record->block)
        return nullptr;
    return &m_record->block->attributes[size_t(m_element)];
}

host::ObjectRef AttributeProxy::queryInterface(InterfaceId id)
{
    if (!attribute())
        return remoteQuery(id);
    if (id != InterfaceId::AttributeReference)
        return nullptr;
    m_record->raiseIfFailed(Read::QueryAttributeReference, m_element);
    return attribute()->accepts ? self() : nullptr;
}

QString AttributeProxy::TagString()
{
    if (!attribute())
        return call(Att::TagString).at(0).toString();
    m_record->raiseIfFailed(Read::TagString, m_element);
    return attribute()->tag;
}

QString AttributeProxy::TextString()
{
    if (!attribute())
        return call(Att::TextString).at(0).toString();
    if (m_link->writeCount() > m_writeMark)
        if (auto written = m_link->textWrittenSince(m_writeMark, path()))
            return *written;
    m_record->raiseIfFailed(Read::TextString, m_element);
    return attribute()->text;
}

void AttributeProxy::setTextString(const QString& text)
{
    // At once: a write that fails must fail here, not at some later call.
    const QString where = path();
    m_link->call(where, Att::SetTextString, {text});
    m_link->noteWrite(where, text);
}

void AttributeProxy::Update()
{
    call(Att::Update);
}

} // namespace hostdbus
