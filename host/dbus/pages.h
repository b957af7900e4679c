#pragma once

// What the link fetches in one round trip and serves automation calls from.
//
// Cached: Documents.Item and, for each document of a documents page, its
// DWGNAME, DWGPREFIX, LIMMIN, LIMMAX and ModelSpace; ModelSpace.Count and,
// for each entity of an entity page, EntityName, the BlockReference query,
// Name, HasAttributes, GetAttributes and each element's AttributeReference
// query, TagString and TextString. Each read's own failure is kept and raised
// when that read is made, not before.
// Lifetime: a page lives while the collection object that fetched it, or an
// object taken from it, is held (one handler run); a new Documents() or
// ModelSpace() fetches afresh. Attribute texts this client writes go through
// at once and are served back from then on (see Link::noteWrite). Everything
// else goes to the host every time.

#include "link.h"

#include "host/variant.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace hostdbus {

struct ReadError
{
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
    QString name;
    bool hasAttributes = false;
    qint32 lowerBound = 0;
    std::vector<AttributeRecord> attributes;
};

struct EntityRecord
{
    QString name;
    std::unique_ptr<BlockRecord> block; // null: the entity refuses BlockReference
    std::vector<ReadError> errors;      // usually none

    // Raises the kept failure of this read, if there was one.
    void raiseIfFailed(cadproto::Read read, qint32 element = -1) const;
};

struct EntityPage
{
    qint32 first = 0;
    qint32 total = 0;      // model space Count when fetched
    quint64 writeMark = 0; // the link's write count when fetched
    std::vector<EntityRecord> entities;
};

// Entities first .. first+size-1 of a document's model space.
std::shared_ptr<const EntityPage> fetchEntityPage(const Link& link, quint64 document, qint32 first);

struct ReadOutcome
{
    std::optional<QString> error;
    host::Variant value;

    const host::Variant& valueOrRaise() const;
};

struct DocumentRecord
{
    quint64 id = 0;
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
