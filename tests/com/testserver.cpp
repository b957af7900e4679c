// A COM server for the link's tests: serves the made-up model of
// testmodel.cpp in the running object table until told to stop.
//   tarnwick_com_testserver --ready EVENT --stop EVENT [--refuse] [--no-additions]
//                           [--exit-on Kind.Member] [--sleep-on Kind.Member --sleep-ms N]
// Once stopped it exits with kServedExit plus the number of its objects that
// were still alive when it was told to stop (the application object, which
// the running object table holds, is one).

#include "serverprocess.h"
#include "testmodel.h"

#include "cadhost/com/server.h"
#include "cadhost/model/inprocess.h"

#include <QString>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    QString ready, stop, exitOn, sleepOn;
    int sleepMs = 0;
    bool refuse = false;
    cadcom::ServeOptions options;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromWCharArray(argv[i]);
        const QString next = i + 1 < argc ? QString::fromWCharArray(argv[i + 1]) : QString();
        if (a == u"--ready") ready = next, ++i;
        else if (a == u"--stop") stop = next, ++i;
        else if (a == u"--exit-on") exitOn = next, ++i;
        else if (a == u"--sleep-on") sleepOn = next, ++i;
        else if (a == u"--sleep-ms") sleepMs = next.toInt(), ++i;
        else if (a == u"--refuse") refuse = true;
        else if (a == u"--no-additions") options.offerAdditions = false;
        else {
            std::fprintf(stderr, "tarnwick_com_testserver: unknown argument %ls\n", argv[i]);
            return 2;
        }
    }
    HANDLE readyEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, reinterpret_cast<const wchar_t*>(ready.utf16()));
    HANDLE stopEvent = OpenEventW(SYNCHRONIZE, FALSE, reinterpret_cast<const wchar_t*>(stop.utf16()));
    if (!readyEvent || !stopEvent) {
        std::fprintf(stderr, "tarnwick_com_testserver: no events to answer (%lu)\n", GetLastError());
        return 2;
    }
    auto model = makeTestModel();
    model->refusesApplication = refuse;
    options.beforeCall = [=](const QString& call) {
        if (call == exitOn)
            ExitProcess(3); // dies in the middle of the call
        if (call == sleepOn)
            Sleep(DWORD(sleepMs)); // hangs for a while
    };
    long live = 0;
    options.beforeStop = [&live] { live = cadcom::liveObjects(); };
    try {
        cadcom::serveUntil(cad::makeApplication(model), stopEvent, readyEvent, options);
    } catch (const host::HostError& e) {
        std::fprintf(stderr, "tarnwick_com_testserver: %s\n", qUtf8Printable(e.message()));
        return 1;
    }
    return int(kServedExit + live);
}
