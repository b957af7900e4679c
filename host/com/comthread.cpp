/*
 * Bounds how long an outgoing COM call can hold its thread. beginCall gives the filter a limit and
 * wakes the pacer thread, whose posted messages make COM's wait loop call MessagePending, where
 * the choice to cancel or go on waiting is made. endCall silences the pacer and reports a
 * cancellation. The filter's own fields have no lock and belong to the apartment's thread; the
 * pacing period and the stop flag are shared with the pacer under m_mutex.
 */
#include "comthread.h"

#include "host/hosterror.h"

#include <algorithm>

namespace hostcom {

DWORD retryRejectedDecision(DWORD rejectType)
{
    // COM reads 0 to 99 as "retry at once" and 100 or more as milliseconds to wait first, so a
    // delay below 100 would be no delay; -1 gives the call up.
    return rejectType == SERVERCALL_RETRYLATER ? kRetryDelayMs : DWORD(-1);
}

DWORD messagePendingDecision(DWORD elapsedMs, DWORD limitMs)
{
    // With a limit of 5000, 4999 ms goes on waiting and 5000 cancels.
    return limitMs != 0 && elapsedMs >= limitMs ? PENDINGMSG_CANCELCALL : PENDINGMSG_WAITDEFPROCESS;
}

HRESULT CallFilter::QueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
        *out = static_cast<IMessageFilter*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

DWORD CallFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO)
{
    return SERVERCALL_ISHANDLED;
}

DWORD CallFilter::RetryRejectedCall(HTASK, DWORD, DWORD rejectType)
{
    return retryRejectedDecision(rejectType);
}

DWORD CallFilter::MessagePending(HTASK, DWORD elapsedMs, DWORD)
{
    const DWORD decision = messagePendingDecision(elapsedMs, m_limitMs);
    if (decision == PENDINGMSG_CANCELCALL)
        m_cancelled = true;
    return decision;
}

std::shared_ptr<ThreadCom> ThreadCom::current()
{
    // Only a weak hold here: the owners (links, and the connector for the
    // thread it serves) end the apartment on this thread while it runs, not
    // in the thread's exit, where ending COM can hang.
    thread_local std::weak_ptr<ThreadCom> held;
    std::shared_ptr<ThreadCom> com = held.lock();
    if (!com) {
        com = std::shared_ptr<ThreadCom>(new ThreadCom);
        held = com;
    }
    return com;
}

ThreadCom::ThreadCom()
    : m_thread(GetCurrentThreadId()), m_paceMessage(RegisterWindowMessageW(L"Tarnwick.HostCallPacer"))
{
    // S_FALSE (COM already begun here as an apartment) passes as success and also needs its own
    // CoUninitialize.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == RPC_E_CHANGED_MODE)
        throw host::HostError(QStringLiteral("このスレッドの COM はマルチスレッドアパートメントで始められているため、"
                                             "CAD ホストを呼べません"));
    if (FAILED(hr))
        throw host::HostError(QStringLiteral("COM を始められません (0x%1)").arg(quint32(hr), 8, 16, QLatin1Char('0')));
    m_uninitialize = true;
    // The destructor does not run when a constructor throws, so the apartment is ended by hand
    // here.
    if (FAILED(CoRegisterMessageFilter(&m_filter, &m_previous))) {
        CoUninitialize();
        throw host::HostError(QStringLiteral("COM のメッセージフィルターを登録できません"));
    }
    m_pacer = std::thread([this] { pace(); });
}

ThreadCom::~ThreadCom()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_pacer.join();
    IMessageFilter* ours = nullptr;
    CoRegisterMessageFilter(m_previous, &ours);
    if (m_previous)
        m_previous->Release();
    if (m_uninitialize)
        CoUninitialize();
}

void ThreadCom::beginCall(DWORD limitMs)
{
    m_filter.begin(limitMs);
    if (limitMs == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        // A fifth of the limit, kept within 10 to 250 ms: 500 gives 100, 5000 gives 250, 20 gives
        // 10.
        m_pacePeriodMs = std::clamp<DWORD>(limitMs / 5, 10, 250);
    }
    m_wake.notify_all();
}

bool ThreadCom::endCall()
{
    {
        std::lock_guard lock(m_mutex);
        m_pacePeriodMs = 0;
    }
    // The pacer's messages are ours alone: none is left for the window.
    MSG message;
    // HWND(-1) matches only messages posted to the thread itself. pace() posts while holding
    // m_mutex, so none can follow once the period is 0.
    while (PeekMessageW(&message, HWND(-1), m_paceMessage, m_paceMessage, PM_REMOVE)) {
    }
    return m_filter.cancelled();
}

void ThreadCom::pace()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_pacePeriodMs == 0) {
            m_wake.wait(lock);
            continue;
        }
        const DWORD period = m_pacePeriodMs;
        // The wait gives up the lock, so endCall may have zeroed the period meanwhile; it is
        // looked at again before posting.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(period)) == std::cv_status::timeout && m_pacePeriodMs != 0)
            PostThreadMessageW(m_thread, m_paceMessage, 0, 0);
    }
}

} // namespace hostcom
