/*
 * Registers the handlers that answer calls on a drawing's model space, its entities, block
 * references and attributes. The simple ones forward a single call to the object c.self finds and
 * return its result as a list; where the result is an object, they return its path instead. The
 * Page handler walks a run of entities through PageBuilder, so that one answer holds what a scan
 * would otherwise read call by call. A HostError from a read inside the builder becomes an entry
 * in the answer, while one thrown elsewhere leaves the handler and fails the whole call.
 */
#include "pagetypes.h"
#include "routes.h"

#include "variantcodec.h"
#include "wiresize.h"

#include <QStringList>

namespace cadhost {
namespace {

using cadproto::Read;
using host::HostError;
using host::IAcadAttributeReference;
using host::IAcadBlockReference;
using host::IAcadEntity;
using host::IAcadModelSpace;
using host::InterfaceId;
using host::Variant;
namespace MS = cadproto::ModelSpace;
namespace Blk = cadproto::BlockReference;
namespace Att = cadproto::AttributeReference;

// ModelSpace.Page answers at most this many at once, whatever is asked, and
// ends a page once its block references take this many bytes (long texts),
// or a quarter of what an answer may hold when that is less.
constexpr qint32 kMaxEntityPage = 50000;
constexpr qint64 kMaxPageBytes = qint64(8) << 20;

// Reads entities the way a model space scan does, keeping each read's
// failure apart so the client can raise it when that read is made.
class PageBuilder
{
public:
    // False (nothing added) when the entity's name would be one too many.
    bool add(qint32 k, const std::shared_ptr<IAcadEntity>& entity)
    {
        // Set before the first attempt(), which stamps this index on each error it records.
        m_k = k;
        QString name;
        const bool named = attempt(Read::EntityName, -1, [&] { name = entity->EntityName(); });
        qsizetype index = names.indexOf(name);
        if (index < 0) {
            // The index is stored in a single byte, so kMaxPageNames must not exceed 256. A name
            // that could not be read goes in as an empty string and takes a slot like any other.
            if (names.size() == cadproto::kMaxPageNames)
                return false;
            index = names.size();
            names.append(name);
        }
        // nameIndex and query run in parallel, one byte per entity: byte n of both belongs to
        // entity first + n. Each return below this line must therefore have appended exactly one
        // query byte.
        nameIndex.append(char(index));
        // Asked of the block references only, as a scan does; the client
        // asks the host for any other.
        if (!named || name != m_blockReference) {
            query.append(char(cadproto::Query::NotAsked));
            return true;
        }
        host::ObjectRef face;
        if (!attempt(Read::QueryBlockReference, -1,
                     [&] { face = entity->queryInterface(InterfaceId::BlockReference); })) {
            query.append(char(cadproto::Query::Failed));
            return true;
        }
        auto ref = std::dynamic_pointer_cast<IAcadBlockReference>(face);
        query.append(char(ref ? cadproto::Query::Accepted : cadproto::Query::Refused));
        if (ref) {
            blocks.append(readBlock(k, *ref));
            // Counted after the block is in, so a page may pass its byte limit by the last block
            // added.
            bytes += cadproto::wireSize(QVariant::fromValue(blocks.last()));
        }
        return true;
    }

    qint64 bytes = 0; // of the block references, about

    QStringList names;
    QByteArray nameIndex;
    QByteArray query;
    QList<cadproto::BlockEntry> blocks;
    QList<cadproto::ReadErrorEntry> errors;

private:
    cadproto::BlockEntry readBlock(qint32 k, IAcadBlockReference& ref)
    {
        // Each read has its own attempt(), so a failing Name does not keep the attributes from
        // being read; the field of a failed read keeps its default, and the errors list tells the
        // two apart.
        cadproto::BlockEntry b;
        b.entity = k;
        attempt(Read::Name, -1, [&] { b.name = ref.Name(); });
        attempt(Read::HasAttributes, -1, [&] { b.hasAttributes = ref.HasAttributes(); });
        attempt(Read::GetAttributes, -1, [&] {
            const Variant attributes = ref.GetAttributes();
            const host::VariantArray& array = attributes.array();
            // The array's own lower bound travels separately, because the elements and their
            // errors are numbered from 0 whatever the bound is.
            b.lowerBound = array.lowerBound;
            for (qint32 i = 0; i < qint32(array.items.size()); ++i)
                b.attributes.append(readAttribute(i, array.items[size_t(i)]));
        });
        return b;
    }

    cadproto::AttributeEntry readAttribute(qint32 i, const Variant& element)
    {
        cadproto::AttributeEntry a;
        host::ObjectRef object;
        // With no object to ask, the two text reads are skipped and just this one error is
        // recorded.
        if (!attempt(Read::QueryAttributeReference, i, [&] {
                object = element.object();
                a.accepts = object->queryInterface(InterfaceId::AttributeReference) != nullptr;
            }))
            return a;
        auto att = std::dynamic_pointer_cast<IAcadAttributeReference>(object);
        // Throws inside each read rather than once up front, so an object of the wrong kind yields
        // one error for TagString and another for TextString, as separate calls would.
        const auto face = [&att] {
            if (!att)
                throw HostError(QStringLiteral("属性参照ではありません"));
            return att;
        };
        attempt(Read::TagString, i, [&] { a.tag = face()->TagString(); });
        attempt(Read::TextString, i, [&] { a.text = face()->TextString(); });
        return a;
    }

    template <class F>
    bool attempt(Read read, qint32 element, F&& f)
    {
        // Only HostError is turned into an entry; any other exception ends the page.
        try {
            f();
            return true;
        } catch (const HostError& e) {
            errors.append(cadproto::ReadErrorEntry{m_k, qint32(read), element, e.message()});
            return false;
        }
    }

    const QString m_blockReference = QStringLiteral("AcDbBlockReference");
    qint32 m_k = 0;
};

// Answers entities from index first on, with the total count, so that the next page can start
// where this one stopped. A page may be shorter than asked: the lengths of nameIndex and query
// tell how many entities it holds.
QVariantList modelSpacePage(CallContext& c)
{
    const qint32 first = c.arg(0).toInt();
    const qint32 count = qBound(0, c.arg(1).toInt(), kMaxEntityPage);
    if (first < 0)
        throw HostError(QStringLiteral("インデックス %1 は範囲外です").arg(first));
    auto space = c.self<IAcadModelSpace>();
    const qint32 total = space->Count();
    // Subtracting before adding keeps the sum from overflowing. With first 120000, count 50000 and
    // total 130000, min(50000, 10000) gives end 130000; a first at or past the total gives an
    // empty page.
    const qint32 end = first < total ? first + qMin(count, total - first) : first;
    const qint64 maxBytes = qMin(kMaxPageBytes, c.answerLimit / 4);
    PageBuilder page;
    page.nameIndex.reserve(end - first);
    page.query.reserve(end - first);
    // The two stops differ: when add() returns false entity k is left out and belongs to the next
    // page, but when the bytes run over it is already in.
    for (qint32 k = first; k < end; ++k)
        if (!page.add(k, space->Item(Variant(k))) || page.bytes > maxBytes)
            break;
    return {total, page.names, page.nameIndex, page.query, QVariant::fromValue(page.blocks),
            QVariant::fromValue(page.errors)};
}

} // namespace

void addModelSpaceRoutes(RouteTable& t)
{
    t.add(MS::Count, [](CallContext& c) -> QVariantList { return {c.self<IAcadModelSpace>()->Count()}; });
    t.add(MS::Item, [](CallContext& c) -> QVariantList {
        const Variant index = c.variantArg(0);
        // The result is dropped; the call is made so that the host can reject a bad index before a
        // path is handed out for it.
        c.self<IAcadModelSpace>()->Item(index);
        return {objectPath(cadproto::entityPath(c.where.document, index.toInt()))};
    });
    t.add(MS::Page, modelSpacePage);

    t.add(cadproto::Entity::EntityName, [](CallContext& c) -> QVariantList {
        return {c.self<IAcadEntity>()->EntityName()};
    });
    t.add(Blk::Name, [](CallContext& c) -> QVariantList { return {c.self<IAcadBlockReference>()->Name()}; });
    t.add(Blk::HasAttributes, [](CallContext& c) -> QVariantList {
        return {c.self<IAcadBlockReference>()->HasAttributes()};
    });
    t.add(Blk::GetAttributes, [](CallContext& c) -> QVariantList {
        const Variant attributes = c.self<IAcadBlockReference>()->GetAttributes();
        const cadproto::ObjectPath& at = c.where;
        // Objects cannot travel in the answer, so each is replaced by the path of the attribute at
        // its zero-based position under this block reference.
        return {QVariant::fromValue(cadproto::encodeVariant(attributes, [&at](const host::ObjectRef&, qsizetype i) {
            return cadproto::attributePath(at.document, at.entity, qint32(i));
        }))};
    });

    t.add(Att::TagString, [](CallContext& c) -> QVariantList { return {c.self<IAcadAttributeReference>()->TagString()}; });
    t.add(Att::TextString, [](CallContext& c) -> QVariantList {
        return {c.self<IAcadAttributeReference>()->TextString()};
    });
    t.add(Att::SetTextString, [](CallContext& c) -> QVariantList {
        c.self<IAcadAttributeReference>()->setTextString(c.arg(0).toString());
        return {};
    });
    t.add(Att::Update, [](CallContext& c) -> QVariantList {
        c.self<IAcadAttributeReference>()->Update();
        return {};
    });
}

} // namespace cadhost
