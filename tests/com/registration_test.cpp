// Registering the server under the host's ProgID in the test run's Wine
// prefix: its own registration comes and goes whole; another program's is
// never replaced or removed.

#include "serverprocess.h"

#include "cadhost/com/server.h"

#include <gtest/gtest.h>

namespace {

// A class of "another program" that owns the ProgID.
const CLSID kOtherClsid = {0x5d1c0b6e, 0x2f4a, 0x4e8b, {0x9a, 0x31, 0x7c, 0x64, 0xd2, 0x0e, 0x88, 0x15}};

// Opens the key under HKEY_LOCAL_MACHINE\Software\Classes for reading and closes it again. A
// failure to open for whatever reason, not just a missing key, gives false.
bool keyExists(const QString& sub)
{
    HKEY key = nullptr;
    const QString path = QStringLiteral("Software\\Classes\\") + sub;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(path.utf16()), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

cadcom::Registration ours()
{
    cadcom::Registration r;
    r.exePath = testServerPath();
    r.clsid = cadcom::kCadHostClsid;
    return r;
}

// Sets the same two fields as ours() and leaves the rest alone, so both registrations compete for
// the one ProgID and differ only in class and program path.
cadcom::Registration other()
{
    cadcom::Registration r;
    r.exePath = QStringLiteral("C:\\Program Files\\Other\\host.exe");
    r.clsid = kOtherClsid;
    return r;
}

const QString kClassKey = QStringLiteral("CLSID\\") + cadcom::guidText(cadcom::kCadHostClsid);
const QString kApplicationInterface = QStringLiteral("Interface\\{D48F17B7-773E-4238-A6C6-B2BBEBAA9A1E}");

} // namespace

TEST(ComRegistration, RegistersItsOwnAndRemovesItWhole)
{
    const cadcom::RegistrationResult done = cadcom::registerServer(ours());
    ASSERT_TRUE(done.done) << qPrintable(done.message);
    EXPECT_EQ(cadcom::registeredClass(QLatin1String(host::kHostProgId)), cadcom::guidText(cadcom::kCadHostClsid));
    EXPECT_TRUE(keyExists(kClassKey + QStringLiteral("\\LocalServer32")));
    EXPECT_TRUE(keyExists(kApplicationInterface + QStringLiteral("\\TypeLib")));

    // A second, equal Registration is passed here: removal goes by the values in it, not by the
    // object that registered.
    const cadcom::RegistrationResult undone = cadcom::unregisterServer(ours());
    ASSERT_TRUE(undone.done) << qPrintable(undone.message);
    EXPECT_TRUE(cadcom::registeredClass(QLatin1String(host::kHostProgId)).isEmpty());
    // The parent keys are checked, not the subkeys seen above. A registry key cannot exist without
    // its parent, so their absence covers everything below them.
    EXPECT_FALSE(keyExists(kClassKey));
    EXPECT_FALSE(keyExists(kApplicationInterface));
}

TEST(ComRegistration, RefusesAProgIdThatAnotherProgramOwnsAndLeavesIt)
{
    // Must succeed, or the ProgID would be free and the next call would have nothing to refuse.
    ASSERT_TRUE(cadcom::registerServer(other()).done);
    const cadcom::RegistrationResult refused = cadcom::registerServer(ours());
    EXPECT_FALSE(refused.done);
    EXPECT_TRUE(refused.message.contains(cadcom::guidText(kOtherClsid))) << qPrintable(refused.message);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("Other\\host.exe"))) << qPrintable(refused.message);
    // Nothing of ours was written, and the owner's ProgID stays.
    EXPECT_FALSE(keyExists(kClassKey));
    EXPECT_EQ(cadcom::registeredClass(QLatin1String(host::kHostProgId)), cadcom::guidText(kOtherClsid));

    // Removing when the ProgID belongs to another class still reports done; what matters is that
    // the owner's entry survives it.
    const cadcom::RegistrationResult undone = cadcom::unregisterServer(ours());
    EXPECT_TRUE(undone.done) << qPrintable(undone.message);
    EXPECT_EQ(cadcom::registeredClass(QLatin1String(host::kHostProgId)), cadcom::guidText(kOtherClsid));

    // Frees the ProgID for the other tests in this prefix. The checks since the first registration
    // are EXPECTs, which go on after a failure, so this clean-up is still reached.
    ASSERT_TRUE(cadcom::unregisterServer(other()).done);
    EXPECT_TRUE(cadcom::registeredClass(QLatin1String(host::kHostProgId)).isEmpty());
}
