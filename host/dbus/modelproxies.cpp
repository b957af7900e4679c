/*
 * Answers reads of model spaces, entities and attributes from entity pages already fetched, and
 * asks the host for what no page can answer. ModelSpaceProxy keeps one page and swaps it in
 * turnTo; an entity shares the page it was taken from and hands it on to its attributes, so both
 * go on working after the page is turned. A paged read first raises the failure kept for it, then
 * returns the stored value. Attribute writes go through the link, where TextString looks for text
 * newer than its page.
 */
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

void ModelSpaceProxy::turnTo(qint32 k)
{
    const LinkSettings& settings = m_link->settings();
    std::optional<PendingEntityPage> ahead;
    // A page asked for early is used only if it starts exactly at k. The page left by a documents
    // loop serves only the very first turn, at 0.
    if (m_ahead && m_ahead->first() == k)
        ahead = std::move(m_ahead);
    else if (!m_page && k == 0 && m_nextPage)
        ahead = m_nextPage->take(m_document);
    // A moved-from optional still counts as filled, so this is needed even when the page was used.
    // If taking it throws, m_page is unchanged and the next try fetches directly.
    m_ahead.reset();
    if (ahead)
        m_page = ahead->take();
    else
        m_page = fetchEntityPage(*m_link, m_document, k,
                                 m_page ? qBound(1, m_page->size(), settings.entityPageSize)
                                        : settings.firstEntityPageSize);
    if (!settings.readAhead)
        return;
    const qint32 next = m_page->first + m_page->size();
    // With sizes 50 (first) and 400 (largest) and a total of 120, the page at 0 asks for 100 from
    // 50 and can get 70; next is then 120, so the next document's turn comes. An empty page would
    // ask for itself again, hence the size test.
    if (m_page->size() > 0 && next < m_page->total)
        m_ahead.emplace(*m_link, m_document, next, qMin(m_page->size() * 2, settings.entityPageSize));
    else if (m_nextPage && m_nextDocument != 0)
        m_nextPage->ask(*m_link, m_nextDocument, settings.firstEntityPageSize);
}

qint32 ModelSpaceProxy::Count()
{
    if (!m_page)
        turnTo(0);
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
    // An index past the known total must not turn the page, which would give up the current one
    // for nothing. Before the first page the total is unknown, so any k from 0 up is tried.
    if (!(m_page && m_page->holds(k)) && k >= 0 && (!m_page || k < m_page->total))
        turnTo(k);
    if (!m_page || !m_page->holds(k))
        return remoteItem(index); // out of range: the host's own answer
    return std::make_shared<EntityProxy>(m_link, m_document, k, m_page);
}

host::ObjectRef EntityProxy::queryInterface(InterfaceId id)
{
    if (!m_page || id != InterfaceId::BlockReference || m_page->queryOf(m_position) == cadproto::Query::NotAsked)
        return remoteQuery(id);
    // Comes before the comparison below, which would turn a kept failure into a plain null answer.
    cached([&] { m_page->raiseIfFailed(m_position, Read::QueryBlockReference); });
    return m_page->queryOf(m_position) == cadproto::Query::Accepted ? self() : nullptr;
}

QString EntityProxy::EntityName()
{
    if (!m_page)
        return call(Ent::EntityName).at(0).toString();
    cached([&] { m_page->raiseIfFailed(m_position, Read::EntityName); });
    return m_page->name(m_position);
}

QString EntityProxy::Name()
{
    // There is no block record without a page, nor for an entity whose BlockReference query was
    // not accepted; the host then answers.
    if (!block())
        return call(Blk::Name).at(0).toString();
    cached([&] { m_page->raiseIfFailed(m_position, Read::Name); });
    return block()->name;
}

bool EntityProxy::HasAttributes()
{
    if (!block())
        return call(Blk::HasAttributes).at(0).toBool();
    cached([&] { m_page->raiseIfFailed(m_position, Read::HasAttributes); });
    return block()->hasAttributes;
}

Variant EntityProxy::GetAttributes()
{
    const BlockRecord* b = block();
    if (!b)
        return decode(call(Blk::GetAttributes).at(0));
    cached([&] { m_page->raiseIfFailed(m_position, Read::GetAttributes); });
    host::VariantArray array;
    array.lowerBound = b->lowerBound;
    array.items.reserve(b->attributes.size());
    // Elements count from 0 whatever the lower bound: with a bound of 1, the caller's index 1 is
    // element 0. The record pointer stays valid because m_page is passed with it.
    for (size_t i = 0; i < b->attributes.size(); ++i)
        array.items.emplace_back(host::ObjectRef(std::make_shared<AttributeProxy>(
            m_link, m_document, m_position, qint32(i), m_page, &b->attributes[i])));
    return Variant(std::move(array));
}

host::ObjectRef AttributeProxy::queryInterface(InterfaceId id)
{
    if (!m_record || id != InterfaceId::AttributeReference)
        return remoteQuery(id);
    cached([&] { m_page->raiseIfFailed(m_entity, Read::QueryAttributeReference, m_element); });
    return m_record->accepts ? self() : nullptr;
}

QString AttributeProxy::TagString()
{
    if (!m_record)
        return call(Att::TagString).at(0).toString();
    cached([&] { m_page->raiseIfFailed(m_entity, Read::TagString, m_element); });
    return m_record->tag;
}

QString AttributeProxy::TextString()
{
    if (!m_record)
        return call(Att::TextString).at(0).toString();
    // With a page marked 3 and a write count of 5, writes 4 and 5 may have changed this text.
    // Written text also goes before a failure the page kept.
    if (m_link->writeCount() > m_page->writeMark)
        if (auto written = m_link->textWrittenSince(m_page->writeMark, path()))
            return *written;
    cached([&] { m_page->raiseIfFailed(m_entity, Read::TextString, m_element); });
    return m_record->text;
}

void AttributeProxy::setTextString(const QString& text)
{
    // A text no host can store is refused here; the host's own refusals
    // come with the next call or flush (Link::flush).
    cached([&] { host::requireStorableText(text); });
    // The page is shared and const, so it keeps the old text; TextString finds the new one through
    // the link.
    m_link->write(path(), WriteOp::SetTextString, text);
}

void AttributeProxy::Update()
{
    m_link->write(path(), WriteOp::Update);
}

} // namespace hostdbus
