/*
 * Decides which D-Bus interfaces a kind of object path offers, and maps the names of the queried
 * ones to their IDs. The queried names come from host::interfaceInfo, and interfaceNameMismatch
 * compares them with those in cadproto.
 */
#include "interfaces.h"

namespace cadhost {

using host::InterfaceId;
using Kind = cadproto::ObjectPath::Kind;

// The queried ID is only a candidate: an Entity path names BlockReference whatever the entity is,
// and the object itself must confirm it through queryInterface.
PathInterfaces interfacesOf(Kind kind)
{
    using cadproto::str;
    const QString object = str(cadproto::Object::kInterface);
    switch (kind) {
    case Kind::Application: return {{object, str(cadproto::WriteBatch::kInterface)}, InterfaceId::Application};
    case Kind::Documents: return {{object, str(cadproto::Documents::kInterface)}, std::nullopt};
    case Kind::Document: return {{object, str(cadproto::Document::kInterface)}, std::nullopt};
    case Kind::ModelSpace: return {{object, str(cadproto::ModelSpace::kInterface)}, std::nullopt};
    case Kind::Entity: return {{object, str(cadproto::Entity::kInterface)}, InterfaceId::BlockReference};
    case Kind::Attribute: return {{object}, InterfaceId::AttributeReference};
    case Kind::PlotConfigurations: return {{object, str(cadproto::PlotConfigurations::kInterface)}, std::nullopt};
    case Kind::PlotConfiguration: return {{object, str(cadproto::PlotConfiguration::kInterface)}, std::nullopt};
    case Kind::Plot: return {{object, str(cadproto::Plot::kInterface)}, std::nullopt};
    case Kind::Control: return {{str(cadproto::Control::kInterface)}, std::nullopt};
    // These nodes only group their children. The empty result makes a method call on them fail as
    // an unknown object.
    case Kind::Entities:
    case Kind::Attributes: break;
    }
    return {};
}

// Knows the three interfaces that interfacesOf can return as queried; a fixed one such as Document
// gives nullopt. A new queried interface has to be added both here and to the pairs below.
std::optional<InterfaceId> interfaceIdOf(const QString& dbusName)
{
    for (InterfaceId id : {InterfaceId::Application, InterfaceId::BlockReference, InterfaceId::AttributeReference})
        if (dbusName == QLatin1String(host::interfaceInfo(id).dbusName))
            return id;
    return std::nullopt;
}

QString interfaceNameMismatch()
{
    const std::pair<InterfaceId, const char*> pairs[] = {
        {InterfaceId::Application, cadproto::Application::kInterface},
        {InterfaceId::BlockReference, cadproto::BlockReference::kInterface},
        {InterfaceId::AttributeReference, cadproto::AttributeReference::kInterface},
    };
    QStringList differ;
    // Each differing pair adds one entry, host name first, so several differences show up in one
    // result.
    for (const auto& [id, xmlName] : pairs)
        if (QLatin1String(host::interfaceInfo(id).dbusName) != QLatin1String(xmlName))
            differ << QStringLiteral("%1 != %2").arg(QLatin1String(host::interfaceInfo(id).dbusName),
                                                      QLatin1String(xmlName));
    return differ.join(QStringLiteral(", "));
}

} // namespace cadhost
