#pragma once

// The automation objects of the D-Bus link. Each stands for one object path;
// the collection objects fetch pages (pages.h) and the objects taken from a
// page answer from it.

#include "link.h"
#include "pages.h"

#include "host/automation.h"

#include <QDBusObjectPath>
#include <memory>

namespace hostdbus {

class Proxy : public std::enable_shared_from_this<Proxy>, public host::IWriteBatch
{
public:
    explicit Proxy(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
    virtual ~Proxy() = default;
    virtual QString path() const = 0;
    const std::shared_ptr<Link>& link() const { return m_link; }
    void flushWrites() override { m_link->flush(); }

protected:
    QList<QVariant> call(const cadproto::Method& method, const QVariantList& args = {}) const
    {
        return m_link->call(path(), method, args);
    }
    // Runs f, a read answered from what was fetched before. When it raises,
    // the held writes are sent first, as they would have reached the host
    // before the read: a failing write then raises instead.
    template <class F>
    decltype(auto) cached(F&& f) const
    {
        try {
            return f();
        } catch (const host::HostError&) {
            m_link->flush();
            throw;
        }
    }
    // The interface query asked of the host.
    host::ObjectRef remoteQuery(host::InterfaceId id);
    host::ObjectRef self();

    host::Variant decode(const QVariant& value) const;
    QVariant encode(const host::Variant& value) const;

    std::shared_ptr<Link> m_link;
};

// The object a path names; an answer naming no object of ours raises HostError.
host::ObjectRef makeProxy(const std::shared_ptr<Link>& link, const QString& path);

// The object named by an "o" answer, as the kind the call promises.
template <class T>
std::shared_ptr<T> proxyAs(const std::shared_ptr<Link>& link, const QVariant& pathValue)
{
    const QString path = qvariant_cast<QDBusObjectPath>(pathValue).path();
    auto object = std::dynamic_pointer_cast<T>(makeProxy(link, path));
    if (!object)
        throw host::HostError(QStringLiteral("CAD ホストの応答が予期しないオブジェクトです (%1)").arg(path));
    return object;
}

std::shared_ptr<host::IAcadApplication> makeApplicationProxy(std::shared_ptr<Link> link);

// The path of one of our objects, else HostError.
QString pathOfObject(const host::ObjectRef& object);

} // namespace hostdbus
