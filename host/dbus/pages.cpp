/*
 * Fetches entities and documents from the host a page per call, and checks each answer before
 * handing it out, because the lookups in EntityPage index without checks of their own. An entity
 * page is either fetched at once or asked for early as a PendingEntityPage; both end in
 * parseEntityPage. NextDocumentPage carries such an early page from one document's model space to
 * the next. A single read that failed is stored and thrown when that read is made, while a
 * malformed page is refused as a whole.
 */
#include "pages.h"

#include "pagetypes.h"
#include "proxies.h"
#include "variantcodec.h"

#include <QDBusArgument>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace hostdbus {

using cadproto::Read;
using host::HostError;

namespace {

[[noreturn]] void badPage(const QString& what)
{
    throw HostError(QStringLiteral("CAD ホストの応答が正しくありません (%1)").arg(what));
}

// The variables the drawing list reads of every document.
const QStringList& documentVariables()
{
    // The answer holds values without names, so fetchDocumentPage pairs them with this list by
    // position. The names are upper case because DocumentRecord::variable compares exactly.
    static const QStringList names = {QStringLiteral("DWGNAME"), QStringLiteral("DWGPREFIX"),
                                      QStringLiteral("LIMMIN"), QStringLiteral("LIMMAX")};
    return names;
}

template <class T>
void readEach(const QVariant& value, const std::function<void(T&&)>& take)
{
    // Qt leaves an array of structures undecoded in the answer. It is read forward, one entry at a
    // time, without building a list first.
    const auto arg = qvariant_cast<QDBusArgument>(value);
    const cadproto::ArrayReading reading(arg);
    while (!arg.atEnd()) {
        // A new entry for each turn, since take may move the last one's contents away.
        T entry;
        arg >> entry;
        take(std::move(entry));
    }
}

} // namespace

const BlockRecord* EntityPage::block(qint32 k) const
{
    // Needs blocks in ascending order, which parseEntityPage enforces. The pointer returned lives
    // as long as the page.
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), k,
                                     [](const BlockRecord& b, qint32 key) { return b.entity < key; });
    return it != blocks.end() && it->entity == k ? &*it : nullptr;
}

void EntityPage::raiseIfFailed(qint32 k, Read read, qint32 element) const
{
    if (errors.empty())
        return;
    auto it = std::lower_bound(errors.begin(), errors.end(), k,
                               [](const ReadError& e, qint32 key) { return e.entity < key; });
    // One entity can have several errors, so all of its run is searched. TagString of element 2 in
    // entity 7 matches only an error with that read and that element; reads of the entity itself
    // use element -1.
    for (; it != errors.end() && it->entity == k; ++it)
        if (it->read == read && it->element == element)
            throw HostError(it->message);
}

namespace {

QString modelSpacePath(quint64 document)
{
    return cadproto::documentPath(document) + QStringLiteral("/ModelSpace");
}

std::shared_ptr<const EntityPage> parseEntityPage(const QList<QVariant>& answer, qint32 first, qint32 count,
                                                  quint64 writeMark)
{
    auto page = std::make_shared<EntityPage>();
    page->first = first;
    page->total = answer.at(0).toInt();
    page->writeMark = writeMark;
    page->names = answer.at(1).toStringList();
    page->nameIndex = answer.at(2).toByteArray();
    page->query = answer.at(3).toByteArray();
    const qint32 size = page->size();
    const auto bad = [] { badPage(QStringLiteral("ModelSpace.Page")); };
    // Fewer entities than asked for are fine, more are not. With first 50, count 100 and total
    // 120, a size of 70 passes and 71 fails, as 121 exceeds the total.
    if (size > count || (size > 0 && first + size > page->total)
        || page->query.size() != size)
        bad();
    // name() relies on this check. The cast matters where char is signed: index 200 would
    // otherwise read as -56 and pass.
    for (char i : std::as_const(page->nameIndex))
        if (quint8(i) >= page->names.size())
            bad();
    for (char q : std::as_const(page->query))
        if (quint8(q) > quint8(cadproto::Query::Failed))
            bad();

    qint32 last = first - 1; // both lists come in entity order
    readEach<cadproto::BlockEntry>(answer.at(4), [&](cadproto::BlockEntry&& e) {
        // Strict order rules out duplicates and lets block() search by halves. holds() must come
        // before queryOf(), which indexes without a check.
        if (e.entity <= last || !page->holds(e.entity) || page->queryOf(e.entity) != cadproto::Query::Accepted)
            bad();
        last = e.entity;
        BlockRecord block;
        block.entity = e.entity;
        block.name = std::move(e.name);
        block.hasAttributes = e.hasAttributes;
        block.lowerBound = e.lowerBound;
        if (!host::VariantArray::boundsFit(e.lowerBound, e.attributes.size()))
            bad();
        block.attributes.reserve(size_t(e.attributes.size()));
        for (cadproto::AttributeEntry& a : e.attributes)
            block.attributes.push_back(AttributeRecord{a.accepts, std::move(a.tag), std::move(a.text)});
        page->blocks.push_back(std::move(block));
    });
    // With no duplicates and only accepted entities above, equal counts prove that every accepted
    // entity has its record. A null from block() therefore means the query was not accepted.
    if (qsizetype(page->blocks.size()) != page->query.count(char(cadproto::Query::Accepted)))
        bad();
    last = first;
    readEach<cadproto::ReadErrorEntry>(answer.at(5), [&](cadproto::ReadErrorEntry&& e) {
        // Unlike blocks, an entity may repeat here, for instance when both Name and HasAttributes
        // failed. The range is checked before the number is cast to Read.
        if (e.entity < last || !page->holds(e.entity) || e.read < int(Read::EntityName)
            || e.read > int(Read::TextString))
            bad();
        last = e.entity;
        page->errors.push_back(ReadError{e.entity, Read(e.read), e.element, std::move(e.message)});
    });
    return page;
}

} // namespace

std::shared_ptr<const EntityPage> fetchEntityPage(const Link& link, quint64 document, qint32 first, qint32 count)
{
    // Writes counted so far are taken as contained in the page; later ones are looked up in the
    // link.
    const quint64 writeMark = link.writeCount();
    return parseEntityPage(link.call(modelSpacePath(document), cadproto::ModelSpace::Page, {first, count}), first,
                           count, writeMark);
}

// The mark belongs to the asking, not the taking. If the page is asked for at mark 3 and write 4
// follows before take(), the mark stays 3 and TextString still finds the new text.
PendingEntityPage::PendingEntityPage(const Link& link, quint64 document, qint32 first, qint32 count)
    : m_answer(link.callAhead(modelSpacePath(document), cadproto::ModelSpace::Page, {first, count})),
      m_first(first), m_count(count), m_writeMark(link.writeCount())
{
}

std::shared_ptr<const EntityPage> PendingEntityPage::take()
{
    // The answer is checked only now, so a malformed early page is raised to whoever turns to it.
    return parseEntityPage(m_answer.take(), m_first, m_count, m_writeMark);
}

void NextDocumentPage::ask(const Link& link, quint64 document, qint32 count)
{
    // Asking again for the same document keeps the request under way, even if count differs.
    // Another document replaces it.
    if (m_pending && m_document == document)
        return;
    m_document = document;
    m_pending.emplace(link, document, 0, count);
}

std::optional<PendingEntityPage> NextDocumentPage::take(quint64 document)
{
    // A page for another document stays where it is.
    if (!m_pending || m_document != document)
        return std::nullopt;
    std::optional<PendingEntityPage> page = std::move(m_pending);
    // Moving leaves the optional filled, so without this the same page could be handed out twice.
    m_pending.reset();
    return page;
}

const host::Variant& ReadOutcome::valueOrRaise() const
{
    // Only the presence of an error counts; one with an empty text is raised too.
    if (error)
        throw HostError(*error);
    return value;
}

const ReadOutcome* DocumentRecord::variable(const QString& upperName) const
{
    for (const auto& [name, outcome] : variables)
        if (name == upperName)
            return &outcome;
    // Null means the variable was not read with the page, which differs from a read that failed.
    return nullptr;
}

DocumentPage fetchDocumentPage(const std::shared_ptr<Link>& link, qint32 first)
{
    const QStringList& names = documentVariables();
    const QList<QVariant> answer = link->call(cadproto::str(cadproto::kDocumentsPath), cadproto::Documents::Page,
                                              {first, link->settings().documentPageSize, names});
    DocumentPage page;
    page.first = first;
    page.total = answer.at(0).toInt();
    // Object paths inside a value become proxies on the same link.
    const auto outcomeOf = [&link](const cadproto::Outcome& o) {
        ReadOutcome r;
        if (!o.ok)
            r.error = o.error;
        else
            r.value = cadproto::decodeVariant(o.value.variant(),
                                              [&link](const QString& path) { return makeProxy(link, path); });
        return r;
    };
    std::shared_ptr<DocumentRecord> previous;
    readEach<cadproto::DocumentEntry>(answer.at(1), [&](cadproto::DocumentEntry&& e) {
        const auto where = cadproto::parseObjectPath(e.path.path());
        // The count is checked here because the loop below indexes e.variables by the position of
        // each name.
        if (!where || where->kind != cadproto::ObjectPath::Kind::Document || e.variables.size() != names.size())
            badPage(QStringLiteral("Documents.Page"));
        auto record = std::make_shared<DocumentRecord>();
        record->id = where->document;
        for (qsizetype i = 0; i < names.size(); ++i)
            record->variables.emplace_back(names[i], outcomeOf(e.variables[i]));
        if (!e.modelSpace.ok)
            record->modelSpace.error = e.modelSpace.error;
        // The record before is already in the page as const, but previous still allows its next to
        // be set. Ids 4, 9 and 12 get next 9, 12 and 0.
        if (previous)
            previous->next = record->id;
        previous = record;
        page.documents.push_back(std::move(record));
    });
    if (qint32(page.documents.size()) > link->settings().documentPageSize)
        badPage(QStringLiteral("Documents.Page"));
    return page;
}

} // namespace hostdbus
