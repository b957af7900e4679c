#pragma once

// COM on the thread that calls the host: a single-threaded apartment, begun
// once per thread and ended (on that thread) when its last owner goes, with
// a message filter that bounds how long one call may wait.

#include <objidl.h>

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace hostcom {

// The message filter's answers, apart so that they can be checked alone.
// A host busy with something else (SERVERCALL_RETRYLATER) is asked again
// after this long, for as long as it stays busy; a rejected call ends.
inline constexpr DWORD kRetryDelayMs = 100;
DWORD retryRejectedDecision(DWORD rejectType);
// A call that has waited elapsedMs: cancelled once it is past limitMs
// (0: no limit), else COM's own waiting goes on.
DWORD messagePendingDecision(DWORD elapsedMs, DWORD limitMs);

class CallFilter final : public IMessageFilter
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives as long as its thread's ThreadCom
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override;
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD rejectType) override;
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD elapsedMs, DWORD pendingType) override;

    void begin(DWORD limitMs)
    {
        m_limitMs = limitMs;
        m_cancelled = false;
    }
    bool cancelled() const { return m_cancelled; }

private:
    DWORD m_limitMs = 0;
    bool m_cancelled = false;
};

// This thread's apartment and filter. COM calls MessagePending only when a
// message arrives while a call waits, so while one does a pacer thread posts
// one to this thread now and then.
class ThreadCom
{
public:
    // This thread's, begun when it has none. HostError when the thread's COM
    // is already a multithreaded apartment (no message filter there).
    static std::shared_ptr<ThreadCom> current();
    ~ThreadCom();
    ThreadCom(const ThreadCom&) = delete;
    ThreadCom& operator=(const ThreadCom&) = delete;

    DWORD threadId() const { return m_thread; }

    // Around one outgoing call; end() says whether the filter cancelled it.
    void beginCall(DWORD limitMs);
    bool endCall();

private:
    ThreadCom();
    void pace();

    DWORD m_thread;
    bool m_uninitialize = false;
    CallFilter m_filter;
    IMessageFilter* m_previous = nullptr;
    UINT m_paceMessage;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    DWORD m_pacePeriodMs = 0; // 0: no call waits
    bool m_stop = false;
    std::thread m_pacer;
};

} // namespace hostcom
