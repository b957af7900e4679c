/*
 * Walks from the application object down to whatever a parsed object path names, asking the
 * in-process model at each step. Model spaces, entities and plot objects are fetched anew for each
 * call, while document objects are kept by id, so a document once handed out keeps resolving after
 * its drawing has left the open list. A path without a target gives nullptr, and errors raised by
 * the model pass on to the caller.
 */
#include "objectresolver.h"

#include "cadhost/model/inprocess.h"

namespace cadhost {

using host::HostError;
using host::ObjectRef;
using host::Variant;
using Kind = cadproto::ObjectPath::Kind;

ObjectResolver::ObjectResolver(std::shared_ptr<cad::HostModel> model)
    : m_model(std::move(model)), m_app(cad::makeApplication(m_model))
{
}

QString ObjectResolver::pathOf(const std::shared_ptr<host::IAcadDocument>& doc)
{
    const auto data = cad::documentOf(doc);
    if (!data)
        throw HostError(QStringLiteral("図面ではありません"));
    // Remembered before the path goes out, so document() can still find the object once the
    // drawing is closed.
    m_documents.insert(data->id, doc);
    return cadproto::documentPath(data->id);
}

std::shared_ptr<host::IAcadDocument> ObjectResolver::document(quint64 id)
{
    // A remembered document is returned without asking whether its drawing is still open; a closed
    // one answers for itself.
    if (const auto it = m_documents.constFind(id); it != m_documents.cend())
        return *it;
    // Not handed out yet: look among the open drawings.
    if (m_model->indexOf(id) < 0)
        return nullptr;
    auto docs = m_app->Documents();
    const qint32 n = docs->Count();
    for (qint32 i = 0; i < n; ++i) {
        auto doc = docs->Item(Variant(i));
        const auto data = cad::documentOf(doc);
        if (data && data->id == id) {
            m_documents.insert(id, doc);
            return doc;
        }
    }
    return nullptr;
}

std::shared_ptr<host::IAcadModelSpace> ObjectResolver::modelSpace(quint64 id)
{
    auto doc = document(id);
    return doc ? doc->ModelSpace() : nullptr;
}

ObjectRef ObjectResolver::resolve(const cadproto::ObjectPath& where)
{
    switch (where.kind) {
    case Kind::Application: return m_app;
    case Kind::Documents: return m_app->Documents();
    case Kind::Document: return document(where.document);
    case Kind::ModelSpace: return modelSpace(where.document);
    case Kind::Entity: {
        auto space = modelSpace(where.document);
        // Count is checked before Item is asked: with 3 entities, index 2 resolves and index 3
        // names nothing.
        if (!space || where.entity >= space->Count())
            return nullptr;
        return space->Item(Variant(where.entity));
    }
    case Kind::Attribute: {
        auto space = modelSpace(where.document);
        if (!space || where.entity >= space->Count())
            return nullptr;
        // An entity that is not a block reference fails the cast, so a path to its attributes
        // names nothing.
        auto ref = std::dynamic_pointer_cast<host::IAcadBlockReference>(space->Item(Variant(where.entity)));
        if (!ref)
            return nullptr;
        const Variant attributes = ref->GetAttributes();
        const host::VariantArray& array = attributes.array();
        // The element is a position in items, counted from 0 whatever the array's lower bound.
        if (where.element >= qint32(array.items.size()))
            return nullptr;
        return array.items[size_t(where.element)].object();
    }
    case Kind::PlotConfigurations: {
        auto doc = document(where.document);
        return doc ? doc->PlotConfigurations() : nullptr;
    }
    case Kind::PlotConfiguration: {
        auto doc = document(where.document);
        if (!doc)
            return nullptr;
        auto configs = doc->PlotConfigurations();
        if (where.element >= configs->Count())
            return nullptr;
        return configs->Item(Variant(where.element));
    }
    case Kind::Plot: {
        auto doc = document(where.document);
        return doc ? doc->Plot() : nullptr;
    }
    case Kind::Entities:
    case Kind::Attributes:
    case Kind::Control: break;
    }
    return nullptr;
}

} // namespace cadhost
