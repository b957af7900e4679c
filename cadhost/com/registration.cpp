/*
 * Writes and removes the registry entries through which COM finds this server, its type library
 * and its three interfaces. Both operations work through Classes, which places every key under the
 * given RegistryPlace, and both compare the GUIDs already registered with their own before
 * touching a shared entry. Registering makes all its ownership checks before the first write,
 * whereas unregistering decides entry by entry. Registry failures travel as RegistryError and end
 * up as the message of the result.
 */
#include "registration.h"

#include "config/win32error.h"

#include <QStringList>

namespace cadcom {
namespace {

// {096E8011-A2DD-46D6-9B8F-05A6757399CB}: the type library of cadhost_com.idl.
const GUID kTypeLibrary = {0x096e8011, 0xa2dd, 0x46d6, {0x9b, 0x8f, 0x05, 0xa6, 0x75, 0x73, 0x99, 0xcb}};
const wchar_t kDispatchMarshaller[] = L"{00020420-0000-0000-C000-000000000046}"; // PSDispatch

struct InterfaceEntry
{
    host::InterfaceId id;
    const char* name;
};
// Registering and unregistering both walk this list, so an entry dropped from it would also no
// longer be removed from machines where it was registered. The ids match those modelAnswers
// accepts in objects.cpp.
const InterfaceEntry kInterfaces[] = {
    {host::InterfaceId::Application, "IAcadApplication"},
    {host::InterfaceId::BlockReference, "IAcadBlockReference"},
    {host::InterfaceId::AttributeReference, "IAcadAttributeReference"},
};

// The pointer is valid only while the string lives. Passing a temporary, as in w(path(sub)), works
// because it lasts until the enclosing API call has returned; storing the result would leave it
// dangling.
const wchar_t* w(const QString& s)
{
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

QString systemError(LSTATUS status)
{
    return QStringLiteral("%1 (%2)").arg(win32error::systemWords(DWORD(status)), QString::number(status));
}

// Thrown by write and removeTree and caught in registerServer and unregisterServer, which copy its
// text into their result. It doesn't derive from std::exception, so a new caller has to catch it
// by this type.
class RegistryError
{
public:
    RegistryError(QString key, LSTATUS status) : text(QStringLiteral("レジストリの %1 に書けません: %2").arg(key, systemError(status))) {}
    QString text;
};

class Classes
{
public:
    explicit Classes(const RegistryPlace& place) : m_place(place) {}

    // With the default place, "CLSID\{...}" becomes "Software\Classes\CLSID\{...}". The root key
    // is passed separately.
    QString path(const QString& sub) const { return m_place.classes + u'\\' + sub; }

    // The default value (name empty) or a named one; empty when absent.
    QString read(const QString& sub, const QString& name = QString()) const
    {
        wchar_t buffer[1024];
        DWORD size = sizeof buffer;
        // A null name selects the key's default value. Only plain string values are accepted, and
        // RegGetValueW ends the text with a null, so the buffer can be converted without using the
        // size.
        const LSTATUS s = RegGetValueW(m_place.root, w(path(sub)), name.isEmpty() ? nullptr : w(name), RRF_RT_REG_SZ,
                                       nullptr, buffer, &size);
        if (s != ERROR_SUCCESS)
            return QString();
        return QString::fromWCharArray(buffer);
    }

    void write(const QString& sub, const QString& value, const QString& name = QString()) const
    {
        HKEY key = nullptr;
        // Creates missing parent keys along the path too, so callers can write a deep key without
        // making each level first.
        LSTATUS s = RegCreateKeyExW(m_place.root, w(path(sub)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr);
        if (s != ERROR_SUCCESS)
            throw RegistryError(path(sub), s);
        // The size is in bytes and includes the terminating null: "1.0" gives (3 + 1) * 2 = 8.
        s = RegSetValueExW(key, name.isEmpty() ? nullptr : w(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(w(value)),
                           DWORD((value.size() + 1) * sizeof(wchar_t)));
        // Closed before the status is examined, so that the throw below doesn't leak the handle.
        RegCloseKey(key);
        if (s != ERROR_SUCCESS)
            throw RegistryError(path(sub), s);
    }

    void removeTree(const QString& sub) const
    {
        const LSTATUS s = RegDeleteTreeW(m_place.root, w(path(sub)));
        // A key that isn't there counts as removed, which lets unregistering run on a partial
        // registration or a second time.
        if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND)
            throw RegistryError(path(sub), s);
        RegDeleteKeyW(m_place.root, w(path(sub))); // the key itself, where DeleteTree kept it
    }

private:
    RegistryPlace m_place;
};

QString interfaceKey(host::InterfaceId id)
{
    return QStringLiteral("Interface\\") + QLatin1String(host::interfaceInfo(id).guid);
}

// Ignores case because GUID text may be written with either case of hex digits. An empty string,
// meaning nothing registered, doesn't match a real GUID.
bool sameGuid(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString guidText(const GUID& guid)
{
    // The braced form takes 38 characters plus the null, so 40 is enough.
    wchar_t text[40];
    if (StringFromGUID2(guid, text, 40) == 0)
        return QString();
    return QString::fromWCharArray(text);
}

QString registeredClass(const QString& progId, const RegistryPlace& place)
{
    return Classes(place).read(progId + QStringLiteral("\\CLSID"));
}

RegistrationResult registerServer(const Registration& r, const RegistryPlace& place)
{
    const Classes classes(place);
    const QString clsid = guidText(r.clsid);
    const QString library = guidText(kTypeLibrary);
    RegistrationResult result;

    // An absent ProgID, or one that already names this class, passes, so registering again simply
    // rewrites the entries. Only a different CLSID stops it.
    const QString owner = registeredClass(r.progId, place);
    if (!owner.isEmpty() && !sameGuid(owner, clsid)) {
        const QString program = classes.read(QStringLiteral("CLSID\\") + owner + QStringLiteral("\\LocalServer32"));
        result.message = QStringLiteral("ProgID %1 は別のプログラムのものです (CLSID %2%3)。登録しません")
                             .arg(r.progId, owner, program.isEmpty() ? QString() : QStringLiteral(", ") + program);
        return result;
    }
    // Runs over all the interfaces before anything is written, so a conflict on the last one still
    // leaves the registry unchanged.
    for (const InterfaceEntry& i : kInterfaces) {
        const QString carrier = classes.read(interfaceKey(i.id) + QStringLiteral("\\TypeLib"));
        if (!carrier.isEmpty() && !sameGuid(carrier, library)) {
            result.message = QStringLiteral("インターフェース %1 は別のプログラムの型ライブラリ (%2) のものです。登録しません")
                                 .arg(QLatin1String(host::interfaceInfo(i.id).guid), carrier);
            return result;
        }
    }

    // Quoted for LocalServer32, which is a command line, so that a path with spaces stays one
    // program name. The type library entry below takes a plain file path and uses r.exePath
    // unquoted.
    const QString exe = QStringLiteral("\"") + r.exePath + u'"';
    try {
        classes.write(r.progId, QStringLiteral("Tarnwick cadhost (stand-in CAD host)"));
        classes.write(r.progId + QStringLiteral("\\CLSID"), clsid);
        const QString cls = QStringLiteral("CLSID\\") + clsid;
        classes.write(cls, QStringLiteral("Tarnwick cadhost"));
        classes.write(cls + QStringLiteral("\\ProgID"), r.progId);
        classes.write(cls + QStringLiteral("\\LocalServer32"), exe);
        // The version is part of the key path and must agree with the Version value written for
        // each interface below.
        const QString lib = QStringLiteral("TypeLib\\") + library + QStringLiteral("\\1.0");
        classes.write(lib, QStringLiteral("Tarnwick cadhost automation"));
        classes.write(lib + QStringLiteral("\\0\\win64"), r.exePath);
        classes.write(lib + QStringLiteral("\\FLAGS"), QStringLiteral("0"));
        for (const InterfaceEntry& i : kInterfaces) {
            const QString key = interfaceKey(i.id);
            classes.write(key, QLatin1String(i.name));
            classes.write(key + QStringLiteral("\\ProxyStubClsid32"), QString::fromWCharArray(kDispatchMarshaller));
            classes.write(key + QStringLiteral("\\TypeLib"), library);
            classes.write(key + QStringLiteral("\\TypeLib"), QStringLiteral("1.0"), QStringLiteral("Version"));
        }
    } catch (const RegistryError& e) {
        result.message = e.text;
        return result;
    }
    result.done = true;
    result.message = QStringLiteral("%1 を %2 (%3) として登録しました").arg(r.exePath, r.progId, clsid);
    return result;
}

RegistrationResult unregisterServer(const Registration& r, const RegistryPlace& place)
{
    const Classes classes(place);
    const QString clsid = guidText(r.clsid);
    const QString library = guidText(kTypeLibrary);
    RegistrationResult result;
    QStringList kept;
    try {
        const QString owner = registeredClass(r.progId, place);
        // The ProgID is removed only if it still names this class. One taken over by another class
        // is kept and listed, and an absent one is neither removed nor listed.
        if (sameGuid(owner, clsid))
            classes.removeTree(r.progId);
        else if (!owner.isEmpty())
            kept << QStringLiteral("ProgID %1 (CLSID %2)").arg(r.progId, owner);
        // These two keys are named by this server's own GUIDs, so they are removed without an
        // ownership check.
        classes.removeTree(QStringLiteral("CLSID\\") + clsid);
        classes.removeTree(QStringLiteral("TypeLib\\") + library);
        for (const InterfaceEntry& i : kInterfaces) {
            const QString carrier = classes.read(interfaceKey(i.id) + QStringLiteral("\\TypeLib"));
            if (sameGuid(carrier, library))
                classes.removeTree(interfaceKey(i.id));
            else if (!carrier.isEmpty())
                kept << QStringLiteral("インターフェース %1").arg(QLatin1String(host::interfaceInfo(i.id).guid));
        }
    } catch (const RegistryError& e) {
        result.message = e.text;
        return result;
    }
    // Entries kept for another program don't count as failure: done is true and only the message
    // differs.
    result.done = true;
    result.message = kept.isEmpty() ? QStringLiteral("%1 の登録を取り消しました").arg(r.progId)
                                    : QStringLiteral("cadhost の登録を取り消しました。別のプログラムのものは残しました: %1")
                                          .arg(kept.join(QStringLiteral(", ")));
    return result;
}

} // namespace cadcom
