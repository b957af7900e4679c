/*
 * Turns each outcome of an attach into either a usable application or a message to the user, so
 * that callers need only test for null.
 */
#include "hostattach.h"

#include "dialogs.h"

std::shared_ptr<host::IAcadApplication> attachOrTell(host::IHostConnector& connector, IDialogs& dialogs,
                                                     host::RefusalText refusal)
{
    host::Attachment a;
    try {
        a = connector.attach();
    } catch (const host::HostError& e) {
        // A host that does not answer is no host to work with.
        a.status = host::AttachStatus::NotRunning;
        // A thrown error takes the same path as NotRunning, its text becoming the note shown after
        // the fixed message.
        a.cause = e.message();
    }
    switch (a.status) {
    case host::AttachStatus::NotRunning:
        dialogs.showMessage(host::noHostMessage());
        if (!a.cause.isEmpty())
            dialogs.showNote(a.cause);
        return nullptr;
    case host::AttachStatus::Refused:
        dialogs.showMessage(host::refusedMessage(refusal));
        return nullptr;
    case host::AttachStatus::Attached:
        break;
    }
    return a.app;
}
