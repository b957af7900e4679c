#pragma once

// What the link fetches in one round trip and serves automation calls from.
//
// Cached: Documents.Item and, for each document of a documents page, its
// DWGNAME, DWGPREFIX, LIMMIN, LIMMAX and ModelSpace; ModelSpace.Count and,
// for each entity of an entity page, EntityName and, for the entities named
// AcDbBlockReference, the BlockReference query, Name, HasAttributes,
// GetAttributes and each element's AttributeReference query, TagString and
// TextString. Each read's own failure is kept and raised when that read is
// made, not before.
// Lifetime: a page lives while the collection object that fetched it, or an
// object taken from it, is held (one handler run); a documents collection
// keeps every page it fetched, each starting at a multiple of the page size; a new Documents() or
// ModelSpace() fetches afresh, except that a documents loop asks for the next
// document's first page while the caller still reads the one before.
// Attribute texts this client writes are held back until the next call
// (Link::write) and served back from then on, also from pages asked for
// before the write.
// A host that went away is noticed at the next call that reaches it, not by
// reads served from a page already here. Everything else goes to the host
// every time.

#include "link.h"

#include "host/variant.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace hostdbus {

struct ReadError
{
    qint32 entity;
    cadproto::Read read;
    qint32 element;
    QString message;
};

struct AttributeRecord
{
    bool accepts = false;
    QString tag;
    QString text;
};

struct BlockRecord
{
    qint32 entity = 0;
    QString name;
    bool hasAttributes = false;
    qint32 lowerBound = 0;
    std::vector<AttributeRecord> attributes;
};

struct EntityPage
{
    qint32 first = 0;
    qint32 total = 0;      // model space Count when fetched
    quint64 writeMark = 0; // the link's write count when fetched
    QStringList names;     // the page's distinct entity names
    QByteArray nameIndex;  // per entity: its name in names
    QByteArray query;      // per entity: cadproto::Query
    std::vector<BlockRecord> blocks; // ascending by entity
    std::vector<ReadError> errors;   // ascending by entity; usually none

    qint32 size() const { return qint32(nameIndex.size()); }
    bool holds(qint32 k) const { return k >= first && k - first < size(); }
    const QString& name(qint32 k) const { return names[quint8(nameIndex[k - first])]; }
    cadproto::Query queryOf(qint32 k) const { return cadproto::Query(quint8(query[k - first])); }
    const BlockRecord* block(qint32 k) const;
    // Raises the kept failure of this read, if there was one.
    void raiseIfFailed(qint32 k, cadproto::Read read, qint32 element = -1) const;
};

// Entities first .. first+count-1 of a document's model space (fewer when
// the model space or the host's page ends sooner).
std::shared_ptr<const EntityPage> fetchEntityPage(const Link& link, quint64 document, qint32 first, qint32 count);

// The same, asked for before it is needed: the host builds the page while
// the caller still reads the one before.
class PendingEntityPage
{
public:
    PendingEntityPage(const Link& link, quint64 document, qint32 first, qint32 count);
    qint32 first() const { return m_first; }
    // Waits for the page (no longer than the link's timeout).
    std::shared_ptr<const EntityPage> take();

private:
    PendingAnswer m_answer;
    qint32 m_first;
    qint32 m_count;
    quint64 m_writeMark; // when asked: later writes are newer than the page
};

// The first entity page of the document a documents loop is about to
// reach, asked for while the caller still reads the one before.
class NextDocumentPage
{
public:
    void ask(const Link& link, quint64 document, qint32 count);
    std::optional<PendingEntityPage> take(quint64 document);

private:
    quint64 m_document = 0;
    std::optional<PendingEntityPage> m_pending;
};

struct ReadOutcome
{
    std::optional<QString> error;
    host::Variant value;

    const host::Variant& valueOrRaise() const;
};

struct DocumentRecord
{
    quint64 id = 0;
    quint64 next = 0; // the document after it in the same page, 0 for none
    std::vector<std::pair<QString, ReadOutcome>> variables; // upper-case names
    ReadOutcome modelSpace;

    const ReadOutcome* variable(const QString& upperName) const;
};

struct DocumentPage
{
    qint32 first = 0;
    qint32 total = 0;
    std::vector<std::shared_ptr<const DocumentRecord>> documents;
};

DocumentPage fetchDocumentPage(const std::shared_ptr<Link>& link, qint32 first);

} // namespace hostdbus
