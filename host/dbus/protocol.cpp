/*
 * Writes and reads the object paths by which the two ends of the link name automation objects.
 * parseObjectPath walks the path from the left and lets the number of segments decide where it
 * stops; toString does the reverse. A path that parses is written back as the same text, since a
 * number has only one accepted spelling. A new kind therefore needs a case in both directions.
 */
#include "protocol.h"

#include <QList>
#include <limits>

namespace cadproto {
namespace {

using Kind = ObjectPath::Kind;

std::optional<quint64> number(QStringView part)
{
    // Digits only: "+1" or "01" would give one object two paths.
    if (part.isEmpty() || (part.size() > 1 && part.front() == u'0'))
        return std::nullopt;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // The digits may still be too many for 64 bits: 18446744073709551615 passes, while
    // 18446744073709551616 leaves ok false.
    const quint64 n = part.toULongLong(&ok);
    return ok ? std::optional<quint64>(n) : std::nullopt;
}

std::optional<qint32> position(QStringView part)
{
    const auto n = number(part);
    // The comparison is made before narrowing. 2147483648 is refused here; cast to qint32 it would
    // turn negative, and ObjectPath uses -1 for no position.
    if (!n || *n > quint64(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(*n);
}

} // namespace

QString documentPath(quint64 document)
{
    return QStringLiteral("/Documents/%1").arg(document);
}

QString entityPath(quint64 document, qint32 entity)
{
    return QStringLiteral("/Documents/%1/Entities/%2").arg(document).arg(entity);
}

QString attributePath(quint64 document, qint32 entity, qint32 element)
{
    return QStringLiteral("/Documents/%1/Entities/%2/Attributes/%3").arg(document).arg(entity).arg(element);
}

QString ObjectPath::toString() const
{
    // There is no default label, so a compiler that checks enum switches can point out a Kind
    // without a case. The empty string below is left for values outside the enum.
    switch (kind) {
    case Kind::Application: return str(kApplicationPath);
    case Kind::Documents: return str(kDocumentsPath);
    case Kind::Control: return str(kControlPath);
    case Kind::Document: return documentPath(document);
    case Kind::ModelSpace: return documentPath(document) + QStringLiteral("/ModelSpace");
    case Kind::Entities: return documentPath(document) + QStringLiteral("/Entities");
    case Kind::Entity: return entityPath(document, entity);
    case Kind::Attributes: return entityPath(document, entity) + QStringLiteral("/Attributes");
    case Kind::Attribute: return attributePath(document, entity, element);
    case Kind::PlotConfigurations: return documentPath(document) + QStringLiteral("/PlotConfigurations");
    case Kind::PlotConfiguration:
        return documentPath(document) + QStringLiteral("/PlotConfigurations/%1").arg(element);
    case Kind::Plot: return documentPath(document) + QStringLiteral("/Plot");
    }
    return QString();
}

std::optional<ObjectPath> parseObjectPath(QStringView path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    // The split gives at least one part, even for "/", so parts[0] exists. Empty parts are kept:
    // "/Documents/" has two, and number() refuses the second.
    const QList<QStringView> parts = path.mid(1).split(u'/');
    ObjectPath p;
    const auto n = parts.size();
    // A fresh ObjectPath already has the kind Application, so nothing needs setting.
    if (n == 1 && parts[0] == u"Application")
        return p;
    if (n == 1 && parts[0] == u"Control") {
        p.kind = Kind::Control;
        return p;
    }
    if (parts[0] != u"Documents")
        return std::nullopt;
    if (n == 1) {
        p.kind = Kind::Documents;
        return p;
    }
    const auto doc = number(parts[1]);
    if (!doc)
        return std::nullopt;
    p.document = *doc;
    if (n == 2) {
        p.kind = Kind::Document;
        return p;
    }
    // Paths of one or two segments have returned by now, so parts[2] exists.
    const QStringView child = parts[2];
    if (n == 3) {
        if (child == u"ModelSpace")
            p.kind = Kind::ModelSpace;
        else if (child == u"Entities")
            p.kind = Kind::Entities;
        else if (child == u"PlotConfigurations")
            p.kind = Kind::PlotConfigurations;
        else if (child == u"Plot")
            p.kind = Kind::Plot;
        else
            return std::nullopt;
        return p;
    }
    // This must come before the Entities test below, which would refuse it.
    // "/Documents/3/PlotConfigurations/0" gives document 3 and element 0, and entity stays -1.
    if (n == 4 && child == u"PlotConfigurations") {
        const auto i = position(parts[3]);
        if (!i)
            return std::nullopt;
        p.kind = Kind::PlotConfiguration;
        p.element = *i;
        return p;
    }
    if (child != u"Entities")
        return std::nullopt;
    const auto k = position(parts[3]);
    if (!k)
        return std::nullopt;
    p.entity = *k;
    if (n == 4) {
        p.kind = Kind::Entity;
        return p;
    }
    if (parts[4] != u"Attributes")
        return std::nullopt;
    if (n == 5) {
        p.kind = Kind::Attributes;
        return p;
    }
    if (n == 6) {
        // "/Documents/1/Entities/20/Attributes/0" gives entity 20 and element 0.
        const auto i = position(parts[5]);
        if (!i)
            return std::nullopt;
        p.kind = Kind::Attribute;
        p.element = *i;
        return p;
    }
    return std::nullopt;
}

} // namespace cadproto
