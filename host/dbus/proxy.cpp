/*
 * Holds what the proxies share and the factory that makes them from object paths. Incoming values
 * pass through decode, where makeProxy turns a path into a proxy; outgoing ones pass through
 * encode, where pathOfObject turns an object back into its path. The path is thus the identity of
 * an object across the link, and makeProxy builds a new C++ object even for a path it has seen
 * before.
 */
#include "documentproxies.h"
#include "modelproxies.h"
#include "plotproxies.h"
#include "variantcodec.h"

namespace hostdbus {

using cadproto::ObjectPath;
using host::HostError;
using Kind = cadproto::ObjectPath::Kind;

host::ObjectRef Proxy::self()
{
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr owns the proxy, which
    // make_shared in makeProxy provides. The cast shares that ownership.
    return std::dynamic_pointer_cast<host::HostObject>(shared_from_this());
}

host::ObjectRef Proxy::remoteQuery(host::InterfaceId id)
{
    const QString name = QLatin1String(host::interfaceInfo(id).dbusName);
    const bool supported = call(cadproto::Object::QueryInterface, {name}).at(0).toBool();
    return supported ? self() : nullptr;
}

host::Variant Proxy::decode(const QVariant& value) const
{
    const std::shared_ptr<Link> link = m_link;
    // Holding link by reference is enough, because decodeVariant uses the callback only before it
    // returns.
    return cadproto::decodeVariant(value, [&link](const QString& path) { return makeProxy(link, path); });
}

QVariant Proxy::encode(const host::Variant& value) const
{
    return QVariant::fromValue(cadproto::encodeVariant(
        value, [](const host::ObjectRef& object, qsizetype) { return pathOfObject(object); }));
}

QString pathOfObject(const host::ObjectRef& object)
{
    // The cast gives null for a null object as well as for one that is no Proxy, so both raise.
    const auto* proxy = dynamic_cast<const Proxy*>(object.get());
    if (!proxy)
        throw HostError(QStringLiteral("このホストのオブジェクトではありません"));
    return proxy->path();
}

host::ObjectRef makeProxy(const std::shared_ptr<Link>& link, const QString& path)
{
    const std::optional<ObjectPath> where = cadproto::parseObjectPath(path);
    if (where) {
        switch (where->kind) {
        case Kind::Application: return std::make_shared<ApplicationProxy>(link);
        case Kind::Documents: return std::make_shared<DocumentsProxy>(link);
        case Kind::Document: return std::make_shared<DocumentProxy>(link, where->document);
        case Kind::ModelSpace: return std::make_shared<ModelSpaceProxy>(link, where->document);
        case Kind::Entity: return std::make_shared<EntityProxy>(link, where->document, where->entity);
        case Kind::Attribute:
            return std::make_shared<AttributeProxy>(link, where->document, where->entity, where->element);
        case Kind::PlotConfigurations: return std::make_shared<PlotConfigurationsProxy>(link, where->document);
        case Kind::PlotConfiguration: return std::make_shared<PlotConfigurationProxy>(link, path);
        case Kind::Plot: return std::make_shared<PlotProxy>(link, path);
        // These paths parse but have no proxy class, so they end in the same error as a path that
        // does not parse.
        case Kind::Entities:
        case Kind::Attributes:
        case Kind::Control: break;
        }
    }
    throw HostError(QStringLiteral("CAD ホストの応答が不明なオブジェクトを指しています (%1)").arg(path));
}

std::shared_ptr<host::IAcadApplication> makeApplicationProxy(std::shared_ptr<Link> link)
{
    return std::make_shared<ApplicationProxy>(std::move(link));
}

} // namespace hostdbus
