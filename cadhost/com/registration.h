#pragma once

// Registering cadhost as the COM server of the host's ProgID (explicitly,
// by a test or a user: it takes the host's place), and removing that again.
// Writes, under HKLM\Software\Classes: the ProgID and its CLSID, the class
// (ProgID, LocalServer32), cadhost's type library (in the program file, as
// its TYPELIB resource) and the three automation interfaces, which COM
// carries between processes through that type library.

#include "host/attach.h"

#include <windows.h>

#include <QString>

namespace cadcom {

struct Registration
{
    QString exePath; // the server program, holding the type library
    QString progId = QLatin1String(host::kHostProgId);
    CLSID clsid;     // kCadHostClsid unless a test serves another class
};

// Where the classes are written; HKLM\Software\Classes is the one COM
// reads under Wine (HKCU's is not seen there).
struct RegistryPlace
{
    HKEY root = HKEY_LOCAL_MACHINE;
    QString classes = QStringLiteral("Software\\Classes");
};

struct RegistrationResult
{
    bool done = false;
    QString message; // what was done, or why not
};

// Refuses, writing nothing, when the ProgID names another class or one of
// the interfaces is carried by another program's type library.
RegistrationResult registerServer(const Registration& r, const RegistryPlace& place = {});
// Removes what registerServer wrote; a ProgID or interface that belongs to
// another program is left as it is (and the result says so).
RegistrationResult unregisterServer(const Registration& r, const RegistryPlace& place = {});

// The CLSID the ProgID names ("{...}"), empty when it is not registered.
QString registeredClass(const QString& progId, const RegistryPlace& place = {});

// "{XXXXXXXX-...}" as the registry writes it.
QString guidText(const GUID& guid);

} // namespace cadcom
