#include "pages.h"

#include "pagetypes.h"
#include "proxies.h"
#include "variantcodec.h"

#include <QDBusArgument>
#include <QStringList>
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
    static const QStringList names = {QStringLiteral("DWGNAME"), QStringLiteral("DWGPREFIX"),
                                      QStringLiteral("LIMMIN"), QStringLiteral("LIMMAX")};
    return names;
}

template <class T>
void readEach(const QVariant& value, const std::function<void(T&&)>& take)
{
    const auto arg = qvariant_cast<QDBusArgument>(value);
    arg.beginArray();
    while (!arg.atEnd()) {
        T entry;
        arg >> entry;
        take(std::move(entry));
    }
    arg.endArray();
}

} // namespace

void EntityRecord::raiseIfFailed(Read read, qint32 element) const
{
    for (const ReadError& e : errors)
        if (e.read == read && e.element == element)
            throw HostError(e.message);
}

std::shared_ptr<const EntityPage> fetchEntityPage(const Link& link, quint64 document, qint32 first)
{
    cadproto::registerTypes();
    const QList<QVariant> answer = link.call(cadproto::documentPath(document) + QStringLiteral("/ModelSpace"),
                                             cadproto::ModelSpace::Page, {first, link.settings().entityPageSize});
    auto page = std::make_shared<EntityPage>();
    page->first = first;
    page->total = answer.at(0).toInt();
    page->writeMark = link.writeCount();
    const QStringList names = answer.at(1).toStringList();
    const auto size = qint32(names.size());
    if (size > link.settings().entityPageSize || (size > 0 && first + size > page->total))
        badPage(QStringLiteral("ModelSpace.Page"));
    page->entities.resize(size_t(size));
    for (qint32 i = 0; i < size; ++i)
        page->entities[size_t(i)].name = names[i];

    const auto recordAt = [&](qint32 entity) -> EntityRecord& {
        if (entity < first || entity - first >= size)
            badPage(QStringLiteral("ModelSpace.Page"));
        return page->entities[size_t(entity - first)];
    };
    readEach<cadproto::BlockEntry>(answer.at(2), [&](cadproto::BlockEntry&& e) {
        auto block = std::make_unique<BlockRecord>();
        block->name = std::move(e.name);
        block->hasAttributes = e.hasAttributes;
        block->lowerBound = e.lowerBound;
        block->attributes.reserve(size_t(e.attributes.size()));
        for (cadproto::AttributeEntry& a : e.attributes)
            block->attributes.push_back(AttributeRecord{a.accepts, std::move(a.tag), std::move(a.text)});
        recordAt(e.entity).block = std::move(block);
    });
    readEach<cadproto::ReadErrorEntry>(answer.at(3), [&](cadproto::ReadErrorEntry&& e) {
        if (e.read < int(Read::EntityName) || e.read > int(Read::TextString))
            badPage(QStringLiteral("ModelSpace.Page"));
        recordAt(e.entity).errors.push_back(ReadError{Read(e.read), e.element, std::move(e.message)});
    });
    return page;
}

const host::Variant& ReadOutcome::valueOrRaise() const
{
    if (error)
        throw HostError(*error);
    return value;
}

const ReadOutcome* DocumentRecord::variable(const QString& upperName) const
{
    for (const auto& [name, outcome] : variables)
        if (name == upperName)
            return &outcome;
    return nullptr;
}

DocumentPage fetchDocumentPage(const std::shared_ptr<Link>& link, qint32 first)
{
    cadproto::registerTypes();
    const QStringList& names = documentVariables();
    const QList<QVariant> answer = link->call(cadproto::str(cadproto::kDocumentsPath), cadproto::Documents::Page,
                                              {first, link->settings().documentPageSize, names});
    DocumentPage page;
    page.first = first;
    page.total = answer.at(0).toInt();
    const auto outcomeOf = [&link](const cadproto::Outcome& o) {
        ReadOutcome r;
        if (!o.ok)
            r.error = o.error;
        else
            r.value = cadproto::decodeVariant(o.value.variant(),
                                              [&link](const QString& path) { return makeProxy(link, path); });
        return r;
    };
    readEach<cadproto::DocumentEntry>(answer.at(1), [&](cadproto::DocumentEntry&& e) {
        const auto where = cadproto::parseObjectPath(e.path.path());
        if (!where || where->kind != cadproto::ObjectPath::Kind::Document || e.variables.size() != names.size())
            badPage(QStringLiteral("Documents.Page"));
        auto record = std::make_shared<DocumentRecord>();
        record->id = where->document;
        for (qsizetype i = 0; i < names.size(); ++i)
            record->variables.emplace_back(names[i], outcomeOf(e.variables[i]));
        if (!e.modelSpace.ok)
            record->modelSpace.error = e.modelSpace.error;
        page.documents.push_back(std::move(record));
    });
    if (qint32(page.documents.size()) > link->settings().documentPageSize)
        badPage(QStringLiteral("Documents.Page"));
    return page;
}

} // namespace hostdbus
