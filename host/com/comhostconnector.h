#pragma once

// The host link over COM: finds the running host by its ProgID in the
// running object table (never starting it), asks it for the application
// interface, and hands out automation objects that call it by name.

#include "comlink.h"

#include "host/attach.h"

namespace host {

struct ComLinkOptions
{
    int timeoutMs = 5000;            // a call not answered within this is "not answering"
    int longCallTimeoutMs = 600000;  // the same for a plot, a save or a preview
    int enumerationChunk = 256;      // collection elements fetched per IEnumVARIANT::Next
    QString progId = QLatin1String(kHostProgId);
};

// Keeps COM begun on the thread of its first attach until it goes: destroy
// it on that thread (the program's main does).
class ComHostConnector : public IHostConnector
{
public:
    explicit ComHostConnector(ComLinkOptions options = {});
    ~ComHostConnector() override;

    // NotRunning when the ProgID is unknown or no object of its class is in
    // the running object table, Refused when the object refuses the
    // application interface, else Attached. A host that does not answer the
    // query raises HostError.
    Attachment attach() override;

    // COM calls made so far (GetActiveObject, QueryInterface, GetIDsOfNames,
    // Invoke, IEnumVARIANT::Next), by this connector and its objects.
    qint64 roundTrips() const { return m_calls->load(std::memory_order_relaxed); }

private:
    ComLinkOptions m_options;
    hostcom::CallCounter m_calls;
    std::shared_ptr<hostcom::ThreadCom> m_com; // of the first thread that attached
};

} // namespace host
