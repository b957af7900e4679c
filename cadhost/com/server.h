#pragma once

// Serving a model's application object to other processes: its entry in
// the running object table under cadhost's class, found through the
// host's ProgID once registered (registration.h).

#include "dispatchobject.h"

namespace cadcom {

// cadhost's class, under which the ProgID is registered:
// {E32A22A6-77CA-42DE-A050-F9044F950AE6}
extern const CLSID kCadHostClsid;

struct ServeOptions
{
    CLSID clsid = kCadHostClsid;
    CallHook beforeCall;        // tests: runs before each call
    bool offerAdditions = true; // false: answer as a host without this project's additions
    std::function<void()> beforeStop; // serveUntil: runs once stop is signalled, before the object goes
};

// The application object in the running object table (ACTIVEOBJECT_STRONG)
// while this lives; revoked, and its clients cut off, when it goes. Calls
// are served on this thread, a single-threaded apartment, whenever it
// dispatches window messages (a Qt event loop does). HostError when COM or
// the table refuse.
class ActiveObject
{
public:
    explicit ActiveObject(std::shared_ptr<host::IAcadApplication> app, ServeOptions options = {});
    ~ActiveObject();
    ActiveObject(const ActiveObject&) = delete;
    ActiveObject& operator=(const ActiveObject&) = delete;

private:
    bool m_uninitialize = false;
    ComPtr<IDispatch> m_application;
    DWORD m_cookie = 0;
};

// Serves app until stop is signalled (or WM_QUIT arrives), dispatching
// messages meanwhile; ready, when given, is signalled once the object is in
// the table. For programs without an event loop of their own.
void serveUntil(std::shared_ptr<host::IAcadApplication> app, HANDLE stop, HANDLE ready = nullptr,
                ServeOptions options = {});

} // namespace cadcom
