/*
 * Publishes the application object in COM's running object table and serves clients from the
 * calling thread. ActiveObject ties the registration to its lifetime, and serveUntil holds one
 * while it pumps messages, which is how calls reach a single-threaded apartment.
 */
#include "server.h"

#include "objects.h"

namespace cadcom {

using host::HostError;

const CLSID kCadHostClsid = {0xe32a22a6, 0x77ca, 0x42de, {0xa0, 0x50, 0xf9, 0x04, 0x4f, 0x95, 0x0a, 0xe6}};

namespace {

QString hex(HRESULT hr)
{
    // The unsigned cast keeps a failing, negative HRESULT from printing with a minus sign:
    // -2147467259 gives 0x80004005.
    return QStringLiteral("0x") + QString::number(quint32(hr), 16).toUpper().rightJustified(8, u'0');
}

} // namespace

ActiveObject::ActiveObject(std::shared_ptr<host::IAcadApplication> app, ServeOptions options)
{
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init))
        throw HostError(QStringLiteral("COM を単一スレッドアパートメントで始められません (%1)").arg(hex(init)));
    m_uninitialize = true;
    auto context = std::make_shared<ServerContext>();
    context->beforeCall = std::move(options.beforeCall);
    context->offerAdditions = options.offerAdditions;
    m_application = makeApplicationObject(std::move(app), std::move(context));
    const HRESULT hr = RegisterActiveObject(m_application.get(), options.clsid, ACTIVEOBJECT_STRONG, &m_cookie);
    if (FAILED(hr)) {
        // The destructor doesn't run when a constructor throws, so cleanup happens here, releasing
        // the object before COM shuts down.
        m_application.reset();
        CoUninitialize();
        throw HostError(QStringLiteral("実行中オブジェクト表に登録できません (%1)").arg(hex(hr)));
    }
}

ActiveObject::~ActiveObject()
{
    // Revoked first, so that no new client can find the object while existing ones are being
    // disconnected.
    RevokeActiveObject(m_cookie, nullptr);
    // Clients still holding objects get "disconnected" from now on.
    CoDisconnectObject(m_application.get(), 0);
    m_application.reset();
    if (m_uninitialize)
        CoUninitialize();
}

void serveUntil(std::shared_ptr<host::IAcadApplication> app, HANDLE stop, HANDLE ready, ServeOptions options)
{
    // Copied before options is moved into the ActiveObject.
    const std::function<void()> beforeStop = options.beforeStop;
    ActiveObject served(std::move(app), std::move(options));
    if (ready)
        SetEvent(ready);
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(stop ? 1 : 0, stop ? &stop : nullptr, INFINITE, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
        // Without a stop handle, WAIT_OBJECT_0 means a message arrived, hence the extra test.
        // beforeStop runs while the object is still registered; WM_QUIT returns without calling
        // it.
        if (stop && woke == WAIT_OBJECT_0) {
            if (beforeStop)
                beforeStop();
            return;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace cadcom
